#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace zelvo {

// The modification time of what `path` leads to (links followed) in whole seconds since 1970,
// the fraction dropped; none when it cannot be read or lies before 1970.
std::optional<std::uint64_t> modified_secs(const std::string& path);

}  // namespace zelvo
