/*
 * Builds the open command lines for the privacy settings pane and for revealing a path in the
 * Finder. It probes full disk access by trying to open protected files under the home.
 */
#include "platform/macos/open_command.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "base/paths.hpp"

namespace zelvo::macos {
namespace {

bool opens(const std::string& path, int flags) {
  // O_CLOEXEC keeps the descriptor out of child processes, and O_NOCTTY stops a terminal device
  // from becoming the controlling terminal.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

std::vector<std::string> settings_argv() { return {"open", std::string(kFullDiskAccessPane)}; }

std::vector<std::string> reveal_argv(std::string_view path) {
  std::string target(path);
  if (!target.empty() && target.front() == '-') target.insert(0, "./");
  return {"open", "-R", std::move(target)};
}

bool probe_full_disk_access(const std::optional<std::string>& home) {
  if (!home) return false;
  if (opens(join_path(*home, "Library/Application Support/com.apple.TCC/TCC.db"),
            O_RDONLY | O_NONBLOCK)) {
    return true;
  }
  // The folders are opened as directories only, so a file in their place does not count.
  for (const char* folder : {"Library/Safari", "Library/Mail"}) {
    if (opens(join_path(*home, folder), O_RDONLY | O_DIRECTORY | O_NONBLOCK)) return true;
  }
  return false;
}

}  // namespace zelvo::macos
