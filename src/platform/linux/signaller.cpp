/*
 * Holds a process through a pidfd so that later signals reach that same process even if its pid is
 * reused. hold_process opens the descriptor first, then reads the process's name, owner,
 * kernel-thread flag and parent chain from /proc, and finally checks it is still alive so those
 * reads describe it. send_signal signals through the held descriptor. process_of_thread maps a
 * thread id to its process, and session_processes lists process names with their session role.
 */
#include "platform/signaller.hpp"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/os_error.hpp"
#include "platform/linux/proc_parse.hpp"

namespace zelvo {
namespace {

// Gives the new descriptor, or -1 with errno set; no flags are passed.
int pidfd_open(std::uint32_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)); }

int pidfd_signal(int fd, int signal) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0)); }

}  // namespace

std::optional<HeldProcess> hold_process(std::uint32_t pid) {
  // The pid must fit a positive pid_t, so 0 and anything above 0x7fffffff are refused before the
  // cast.
  if (pid == 0 || pid > 0x7fffffffu) return std::nullopt;
  HeldProcess held;
  held.pid = pid;
  held.handle = UniqueFd(pidfd_open(pid));
  if (!held.handle) return std::nullopt;
  std::string dir = "/proc/" + std::to_string(pid);
  auto stat = proc::parse_pid_stat(proc::read_text(dir + "/stat").value_or(""));
  // A stat text that cannot be read or parsed gives no hold, and neither does a zombie.
  if (!stat || stat->state == 'Z') return std::nullopt;
  held.name = proc::process_name(dir, stat->name);
  held.kernel_thread = stat->kernel_thread;
  struct stat st {};
  // The owner is the owner of the /proc/PID folder; when that stat fails, uid keeps its default.
  if (::stat(dir.c_str(), &st) == 0) held.uid = st.st_uid;
  // Parents are collected nearest first until a ppid of 0 or an unreadable stat; the 4096 cap
  // bounds a chain that never reaches 0.
  for (std::uint32_t parent = stat->ppid; parent != 0 && held.ancestors.size() < 4096;) {
    held.ancestors.push_back(parent);
    auto up = proc::parse_pid_stat(proc::read_text("/proc/" + std::to_string(parent) + "/stat").value_or(""));
    parent = up ? up->ppid : 0;
  }
  // Still alive after the reads: the pid was not reused while they ran, so they describe it.
  if (pidfd_signal(held.handle.get(), 0) != 0 && errno == ESRCH) return std::nullopt;
  return held;
}

Result<Done> send_signal(const HeldProcess& process, int signal) {
  if (pidfd_signal(process.handle.get(), signal) != 0) return Error{os_error_text(errno)};
  return Done{};
}

std::optional<std::uint32_t> process_of_thread(std::uint32_t tid) {
  if (tid == 0 || tid > 0x7fffffffu) return std::nullopt;
  // /proc/TID is there for every thread, though only processes are listed.
  auto tgid = proc::parse_status_tgid(proc::read_text("/proc/" + std::to_string(tid) + "/status").value_or(""));
  // A thread that leads its own group is a process, not a thread of one, so it gives none, as do
  // an unreadable status and a tgid of 0.
  if (!tgid || *tgid == tid || *tgid == 0) return std::nullopt;
  return tgid;
}

std::span<const SessionProcess> session_processes() {
  using enum SessionRole;
  // A static array, so the returned span stays valid for the whole program.
  static constexpr SessionProcess processes[] = {
      {"systemd", login},     {"init", login},         {"kthreadd", login},     {"Xorg", login},
      {"Xwayland", login},    {"gnome-shell", login},  {"plasmashell", login},  {"kwin_wayland", login},
      {"kwin_x11", login},    {"dbus-daemon", login},  {"dbus-broker", login},  {"gdm", login},
      {"sddm", login},        {"lightdm", login},      {"pipewire", sound},     {"pipewire-pulse", sound},
      {"wireplumber", sound}, {"pulseaudio", sound}};
  return processes;
}

}  // namespace zelvo
