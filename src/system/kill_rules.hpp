#pragma once
// Which processes the page may offer to stop, and the refusals of kill_process.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zelvo {

// The names whose loss ends the login session: the common five plus this system's own.
bool is_protected_name(std::string_view name);

struct ProcessFacts {
  std::uint32_t pid = 0;
  std::string_view name;
  std::optional<std::uint32_t> uid;
  bool of_this_app = false;  // the application itself or one of its descendants
  bool kernel_thread = false;
};

// The page-facing refusal for signalling this process, or none when it may be signalled.
std::optional<std::string> kill_refusal(const ProcessFacts& p, std::uint32_t own_uid);

// The refusal for a thread id that is not its process's own id.
std::string thread_refusal(std::uint32_t tid, std::string_view process_name, std::uint32_t process);

inline bool is_killable(const ProcessFacts& p, std::uint32_t own_uid) { return !kill_refusal(p, own_uid); }

}  // namespace zelvo
