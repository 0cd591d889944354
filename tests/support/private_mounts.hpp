#pragma once
// Small file systems of a test's own: a child process in a mount namespace of its own mounts them,
// so nothing outlives the test and the machine's mounts are never touched. Needs the right to
// make mounts (CI runs as root); tests skip without it.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace zelvo::testing {

// Runs `f` in the child and returns what it returns: "" when all went as the test expects, else
// what went wrong. None when this machine lets the test make no mounts.
inline std::optional<std::string> in_private_mounts(const std::function<std::string()>& f) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no child";
  if (pid == 0) {
    ::close(fds[0]);
    std::string report;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      report = "\x01";
    } else {
      try {
        report = f();
      } catch (const std::exception& e) {
        report = std::string("exception: ") + e.what();
      }
    }
    for (std::size_t at = 0; at < report.size();) {
      const ssize_t n = ::write(fds[1], report.data() + at, report.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (got == "\x01") return std::nullopt;
  if (!WIFEXITED(status)) return "the child ended abnormally";
  return got;
}

// A tmpfs of `size` (mount's notation, "64k") at `at`, inside the child only.
inline bool mount_tmpfs(const std::string& at, const std::string& size) {
  const std::string options = "size=" + size + ",mode=0755";
  return ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Fills the file system that holds `folder` to its last page with the file `folder`/filler.
inline void fill_file_system(const std::string& folder) {
  std::ofstream out(folder + "/filler", std::ios::binary);
  const std::string chunk(4096, 'f');
  while (out.write(chunk.data(), chunk.size()) && out.flush()) {
  }
}

}  // namespace zelvo::testing
