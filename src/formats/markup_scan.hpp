#pragma once
// Small steps shared by the readers that walk markup themselves.
#include <cstddef>
#include <string_view>

namespace zelvo {

// Where the declaration starting at `at` ("<!…") ends: the index of its closing '>', which quoted
// texts and an internal subset ("[…]") may hide; text.size() when it does not end.
inline std::size_t declaration_end(std::string_view text, std::size_t at) {
  char quote = 0;
  int brackets = 0;
  std::size_t k = at + 2;
  for (; k < text.size(); ++k) {
    const char c = text[k];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      break;
    }
  }
  return k;
}

}  // namespace zelvo
