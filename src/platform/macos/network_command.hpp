#pragma once
// What the macOS network reading sends to `nettop`.
#include <string>
#include <vector>

namespace zelvo {

// Per-process lines, one sample, plain numbers, the columns bytes_in and bytes_out.
std::vector<std::string> nettop_argv();

}  // namespace zelvo
