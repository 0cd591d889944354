#pragma once
#include <string>
#include <string_view>

namespace zelvo {

// Standard Base64 (A-Z, a-z, 0-9, "+", "/"), padded with "=".
std::string base64(std::string_view bytes);

}  // namespace zelvo
