#pragma once
// What the platform commands ask of the desktop. Linux and macOS each implement this header.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace zelvo::desktop {

// "linux" or "macos": the page picks its wording from it.
std::string_view platform_name();

// The running executable's path as bytes, or none when the system cannot say.
std::optional<std::string> executable_path();

bool has_full_disk_access();

// Shows the system setting that grants full disk access, without waiting for it.
Result<Done> open_full_disk_access_settings();

// Shows the item in the file manager, without waiting for it.
Result<Done> reveal_item(const std::string& path);

}  // namespace zelvo::desktop
