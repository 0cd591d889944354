/*
 * Decides whether the page may signal a process and, when it may not, builds the sentence shown
 * instead. kill_refusal tries its cases in a fixed order. role_of checks the fixed name list
 * before the system's session processes, and its role picks the sentence that says what stopping
 * the process would cost.
 */
#include "system/kill_rules.hpp"

#include "base/text.hpp"
#include "platform/signaller.hpp"

namespace zelvo {

namespace {

// Matched exactly and case-sensitively; each of these counts as a login process.
constexpr std::string_view kCommon[] = {"logd", "launchd", "kernel_task", "loginwindow", "WindowServer"};

// What stopping the process would do, said after its name.
std::string_view loss_of(SessionRole role) {
  switch (role) {
    case SessionRole::sound:
      return " plays the sound of your session, stopping it would silence every program.";
    case SessionRole::login:
      // Leaves the switch, so login shares the sentence below with any role value not listed.
      break;
  }
  return " keeps your login session running, stopping it would log you out.";
}

std::optional<SessionRole> role_of(std::string_view name) {
  // Checked first, so a name here reads as login even when session_processes gives it another
  // role.
  for (auto n : kCommon) {
    if (n == name) return SessionRole::login;
  }
  for (const auto& p : session_processes()) {
    if (p.name == name) return p.role;
  }
  return std::nullopt;
}

}  // namespace

bool is_protected_name(std::string_view name) { return role_of(name).has_value(); }

std::string thread_refusal(std::uint32_t tid, std::string_view process_name, std::uint32_t process) {
  return "Thread " + std::to_string(tid) + " belongs to " + lossy_utf8(process_name) + " (process " +
         std::to_string(process) + "); only a whole process can be stopped.";
}

std::optional<std::string> kill_refusal(const ProcessFacts& p, std::uint32_t own_uid) {
  // Covers pid 0 as well as 1.
  if (p.pid < 2) return "Refusing to signal the init process.";
  if (p.of_this_app) return "That is Zelvo itself.";
  std::string name = lossy_utf8(p.name);
  // A kernel thread ignores both signals: sending one would report a stop that never happens.
  if (p.kernel_thread) return name + " is part of the system's kernel and cannot be stopped.";
  if (auto role = role_of(p.name)) return name + std::string(loss_of(*role));
  // An owner that could not be read counts as another user.
  if (!p.uid || *p.uid != own_uid) return name + " belongs to another user, so it can only be stopped with administrator rights.";
  return std::nullopt;
}

}  // namespace zelvo
