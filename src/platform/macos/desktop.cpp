// The macOS desktop: `open` for settings and reveals, the protected files for the probe.
#include <mach-o/dyld.h>

#include <vector>

#include "base/child_process.hpp"
#include "base/paths.hpp"
#include "platform/desktop.hpp"
#include "platform/macos/open_command.hpp"

namespace zelvo::desktop {

// Names the platform as "macos".
std::string_view platform_name() { return "macos"; }

std::optional<std::string> executable_path() {
  uint32_t size = 0;
  // This call, with no buffer, only stores the size needed in `size`.
  _NSGetExecutablePath(nullptr, &size);
  // One spare byte, since the path is copied up to its first NUL.
  std::vector<char> buf(size + 1);
  // A nonzero result means the buffer was too small, and then no path is given.
  if (_NSGetExecutablePath(buf.data(), &size) != 0) return std::nullopt;
  return std::string(buf.data());
}

// Full disk access is judged by a probe rooted at the home folder.
bool has_full_disk_access() { return macos::probe_full_disk_access(home_folder()); }

Result<Done> open_full_disk_access_settings() {
  // Success means only that the detached child started, not that the settings opened.
  auto child = spawn_detached(macos::settings_argv());
  if (!child) return Error{child.error()};
  return Done{};
}

// The reveal options are not used here.
Result<Done> reveal_item(const std::string& path, const RevealOptions&) {
  auto child = spawn_detached(macos::reveal_argv(path));
  if (!child) return Error{child.error()};
  return Done{};
}

}  // namespace zelvo::desktop
