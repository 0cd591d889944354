#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zelvo {

// Bytes to UTF-8 text for the page: each maximal invalid subsequence becomes one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// Letter case of the ASCII letters only, the same under every locale (GTK sets the user's, where
// "i" and "I" need not be a pair): for fixed ASCII words such as tags, extensions and keys.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// Equal but for the letter case of ASCII letters; every other byte must be the same.
constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// A code point as UTF-8; a surrogate or a value beyond U+10FFFF becomes U+FFFD.
void append_utf8(std::string& out, char32_t cp);

// How many characters of a name, identifier or version read from an outside file are shown: as
// many as the longest file name has bytes. No real one is longer, and that many lay out at once
// where a text of millions holds the window for seconds.
inline constexpr std::size_t kShownTextChars = 256;

// UTF-8 text cut to at most `max_chars` characters (code points), the last of them "…" when it
// was longer. Cut between characters, and only the kept part is read.
std::string readable_text(std::string_view text, std::size_t max_chars = kShownTextChars);

}  // namespace zelvo
