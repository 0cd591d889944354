#pragma once
// Signalling a process that is held while it is examined, so a pid reused in between is never
// the one signalled. The Linux half holds it through a pidfd.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fd.hpp"
#include "base/result.hpp"

namespace zelvo {

struct HeldProcess {
  std::uint32_t pid = 0;
  UniqueFd handle;
  std::string name;                    // bytes as the system gives them
  std::optional<std::uint32_t> uid;    // the owner, when the system says
  bool kernel_thread = false;          // a thread of the kernel, which ignores every signal
  std::vector<std::uint32_t> ancestors;  // parent, grandparent, ... up to the first process
};

// Every function here runs on a runtime worker (the end-process command) and does not block: it
// opens and signals process handles and reads a few /proc files, which wait on nothing outside.

// The running process `pid`, or none when there is none. What it holds was read while the process
// was held and is checked to belong to it.
std::optional<HeldProcess> hold_process(std::uint32_t pid);

// Sends `signal` to the held process; the error is the system's text.
Result<Done> send_signal(const HeldProcess& process, int signal);

// The process that thread `tid` belongs to, when `tid` is a thread other than the process's first.
std::optional<std::uint32_t> process_of_thread(std::uint32_t tid);

// Processes of this system whose loss the session feels, beyond the common list, by what they do.
// Any thread; a fixed table.
enum class SessionRole { login, sound };
struct SessionProcess {
  std::string_view name;
  SessionRole role;
};
std::span<const SessionProcess> session_processes();

}  // namespace zelvo
