#pragma once
// Hexadecimal escapes, as in "%2F" (URLs) or "\x20" (udev's link names).
#include <string>
#include <string_view>

namespace zelvo {

// The value of one hexadecimal digit of either case, or -1.
constexpr int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `text` with every `introducer` followed by two hexadecimal digits replaced by that byte; an
// introducer without two digits after it stays as it is.
std::string decode_hex_escapes(std::string_view text, std::string_view introducer);

}  // namespace zelvo
