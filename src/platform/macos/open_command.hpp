#pragma once
// The macOS `open` command lines and the full-disk-access probes. Pure enough to be compiled and
// tested on every platform.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::macos {

inline constexpr std::string_view kFullDiskAccessPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

std::vector<std::string> settings_argv();

// A path that starts with "-" goes as "./" + path so `open` cannot read it as an option.
std::vector<std::string> reveal_argv(std::string_view path);

// True when any of the files that full disk access protects can be opened below `home`: TCC.db
// (read-only and non-blocking, so a FIFO there cannot hang the caller), then the Safari and Mail
// folders for listing. No home: false without touching the file system.
bool probe_full_disk_access(const std::optional<std::string>& home);

}  // namespace zelvo::macos
