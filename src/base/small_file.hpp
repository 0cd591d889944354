#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace zelvo {

// The bytes of a regular file of at most `cap` bytes; none for anything else. Opened without
// blocking, so a FIFO or a device under the name never holds the caller.
std::optional<std::string> read_small_file(const std::string& path, std::size_t cap);

}  // namespace zelvo
