#pragma once
#include <string>
#include <string_view>

namespace zelvo {

// Bytes to UTF-8 text for the page: each maximal invalid subsequence becomes one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

}  // namespace zelvo
