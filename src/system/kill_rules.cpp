#include "system/kill_rules.hpp"

#include "platform/signaller.hpp"
#include "platform/text.hpp"

namespace zelvo {

bool is_protected_name(std::string_view name) {
  static constexpr std::string_view common[] = {"logd", "launchd", "kernel_task", "loginwindow", "WindowServer"};
  for (auto n : common) {
    if (n == name) return true;
  }
  for (auto n : session_process_names()) {
    if (n == name) return true;
  }
  return false;
}

std::optional<std::string> kill_refusal(const ProcessFacts& p, std::uint32_t own_uid) {
  if (p.pid < 2) return "Refusing to signal the init process.";
  if (p.of_this_app) return "That is Zelvo itself.";
  std::string name = lossy_utf8(p.name);
  // A kernel thread ignores both signals: sending one would report a stop that never happens.
  if (p.kernel_thread) return name + " is part of the system's kernel and cannot be stopped.";
  if (is_protected_name(p.name)) return name + " keeps your login session running, stopping it would log you out.";
  if (!p.uid || *p.uid != own_uid) return name + " belongs to another user, so it can only be stopped with administrator rights.";
  return std::nullopt;
}

}  // namespace zelvo
