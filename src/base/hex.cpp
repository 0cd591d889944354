/*
 * Decodes each introducer followed by two hex digits into one byte and copies every other byte
 * unchanged.
 */
#include "base/hex.hpp"

namespace zelvo {

std::string decode_hex_escapes(std::string_view text, std::string_view introducer) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = introducer.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An empty introducer decodes nothing; with "%", "%41" gives 4*16+1 = 65, and i moves past
    // both digits.
    if (n > 0 && i + n + 2 <= text.size() && text.substr(i, n) == introducer) {
      const int hi = hex_digit(text[i + n]), lo = hex_digit(text[i + n + 1]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += n + 1;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace zelvo
