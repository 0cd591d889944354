/*
 * Implements JsonWriter's number and string output: numbers go through to_chars, and strings are
 * escaped as they are written, with runs of plain bytes copied in one append.
 */
#include "base/json.hpp"

#include <charconv>

#include "base/text.hpp"

namespace zelvo {
namespace {
constexpr char kHex[] = "0123456789abcdef";
}

JsonWriter& JsonWriter::number(std::uint64_t value) {
  separate();
  // 24 bytes hold the 20 digits of the largest uint64_t.
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out_.append(buf, end);
  return *this;
}

void JsonWriter::append_string(std::string_view s) {
  const std::size_t mark = out_.size();
  out_.push_back('"');
  bool checked = false;
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') {
      // Texts are meant to be valid already; a stray invalid one is repaired, never thrown on.
      if (c >= 0x80 && !checked) {
        // Validity is checked only once, on the rest of the text from its first non-ASCII byte; on
        // failure the output is cut back to mark and the whole text is written again through
        // lossy_utf8.
        checked = true;
        if (!is_valid_utf8(s.substr(i))) {
          out_.resize(mark);
          append_string(lossy_utf8(s));
          return;
        }
      }
      continue;
    }
    out_.append(s.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out_.append("\\\""); break;
      case '\\': out_.append("\\\\"); break;
      case '\b': out_.append("\\b"); break;
      case '\f': out_.append("\\f"); break;
      case '\n': out_.append("\\n"); break;
      case '\r': out_.append("\\r"); break;
      case '\t': out_.append("\\t"); break;
      default: {
        const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out_.append(u, 6);
      }
    }
  }
  out_.append(s.substr(run));
  out_.push_back('"');
}

}  // namespace zelvo
