/*
 * UTF-8 helpers built around valid_sequence, which checks one sequence at a position and, when it
 * is invalid, measures the maximal invalid subpart. lossy_utf8 and is_valid_utf8 both walk their
 * input with it. readable_text counts code points by their lead bytes, and append_utf8 encodes one
 * code point.
 */
#include "base/text.hpp"

namespace zelvo {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at i, or 0 after setting `consumed` to the length of the
// maximal invalid subpart (at least 1).
size_t valid_sequence(std::string_view s, size_t i, size_t& consumed) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return 1;
  size_t need;
  // Narrowing the second byte's range rejects overlong forms (after E0 and F0), surrogates (after
  // ED) and values above U+10FFFF (after F4).
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    consumed = 1;
    return 0;
  }
  size_t k = 1;
  for (; k <= need; ++k) {
    // A sequence cut off by the end of input counts as one invalid subpart: "\xE2\x82" at the end
    // gives consumed 2, so one U+FFFD.
    if (i + k >= s.size()) break;
    const auto b = static_cast<unsigned char>(s[i + k]);
    const bool fits = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!fits) break;
  }
  if (k > need) return need + 1;
  // The byte that broke the sequence is not consumed and starts the next one: "\xE2A" gives
  // consumed 1, then "A" is kept.
  consumed = k;
  return 0;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t consumed = 0;
    if (size_t n = valid_sequence(bytes, i, consumed)) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(kReplacement);
      i += consumed;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    size_t consumed = 0;
    size_t n = valid_sequence(bytes, i, consumed);
    if (!n) return false;
    i += n;
  }
  return true;
}

std::string readable_text(std::string_view text, std::size_t max_chars) {
  // With no room even for the "…", nothing is returned.
  if (max_chars == 0) return {};
  std::size_t chars = 0;
  std::size_t kept = 0;  // where the last character that stays beside the "…" ends
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A character starts at every byte that does not continue one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // kept marks where the max_chars-th character starts, the cut point if yet another character
    // follows: max_chars 3 on "abcd" keeps 2 bytes and gives "ab…"; "abc" comes back whole.
    if (chars == max_chars - 1) kept = i;
    if (chars == max_chars) return std::string(text.substr(0, kept)) + "\u2026";
    ++chars;
  }
  return std::string(text);
}

void append_utf8(std::string& out, char32_t cp) {
  // Encoding a surrogate or a value beyond U+10FFFF would produce bytes that lossy_utf8 itself
  // would reject.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // U+00E9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace zelvo
