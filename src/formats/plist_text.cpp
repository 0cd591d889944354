// The old text form of property lists, read by hand: no library on this system reads it.
#include <charconv>
#include <string>
#include <unordered_set>

#include "base/hex.hpp"
#include "base/text.hpp"
#include "formats/plist.hpp"

namespace zelvo {
namespace {

using Kind = PlistValue::Kind;

// Characters an unquoted string may hold, and also the test for whether a value is such a string
// at all; an unquoted word always reads as a string, never as a number or a boolean.
bool unquoted_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

// A recursive reader over one text: `pos_` is the single cursor every method advances, and
// `objects_` counts values across the whole document against kPlistMaxObjects.
class TextReader {
 public:
  explicit TextReader(std::string_view in) : in_(in) {}

  // Reads one value and requires the text to end after it, with one exception: a leading string
  // followed by '=' means a dictionary without braces, so the text is read again from its start as
  // members up to its end.
  std::optional<PlistValue> document() {
    if (in_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    skip();
    PlistValue top;
    if (!value(top, 0)) return std::nullopt;
    skip();
    if (pos_ != in_.size()) {
      // A file of bare "key = value;" pairs is a dictionary without its braces.
      if (top.kind != Kind::string || !at('=')) return std::nullopt;
      // The first attempt's progress and object count are discarded, so the members of "a = b;"
      // are counted once, not twice.
      pos_ = 0;
      objects_ = 0;
      if (in_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
      PlistValue dict;
      dict.kind = Kind::dict;
      // Depth 0 here, so each key and value of the brace-less dictionary is at depth 1, as it
      // would be inside "{ }".
      if (!members(dict, 0, /*closing=*/0)) return std::nullopt;
      return dict;
    }
    return top;
  }

 private:
  bool at(char c) const { return pos_ < in_.size() && in_[pos_] == c; }

  // White space and both kinds of comment.
  void skip() {
    // An unterminated block comment runs to the end of the text; a line comment ends after its
    // newline, or at the end of the text.
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (in_.substr(pos_).starts_with("//")) {
        const std::size_t nl = in_.find('\n', pos_);
        pos_ = nl == std::string_view::npos ? in_.size() : nl + 1;
      } else if (in_.substr(pos_).starts_with("/*")) {
        const std::size_t end = in_.find("*/", pos_ + 2);
        pos_ = end == std::string_view::npos ? in_.size() : end + 2;
      } else {
        return;
      }
    }
  }

  // Every value counts, keys too, so that no text builds more than the XML form may.
  bool value(PlistValue& out, int depth) {
    // The count rises before the value is read, so a value that fails still used up one of the
    // objects.
    if (depth > kPlistMaxDepth || pos_ >= in_.size() || ++objects_ > kPlistMaxObjects) return false;
    const char c = in_[pos_];
    // Scalars may sit at depth kPlistMaxDepth, but a container only below it: containers at depths
    // 0 to 127 allow exactly 128 nested in one another.
    if ((c == '{' || c == '(') && depth >= kPlistMaxDepth) return false;
    if (c == '{') {
      ++pos_;
      out.kind = Kind::dict;
      return members(out, depth, '}');
    }
    if (c == '(') {
      ++pos_;
      out.kind = Kind::array;
      return items(out, depth);
    }
    if (c == '<') return angle(out);
    if (c == '"' || c == '\'') return quoted(out, c);
    if (unquoted_char(c)) {
      const std::size_t start = pos_;
      while (pos_ < in_.size() && unquoted_char(in_[pos_])) ++pos_;
      out.kind = Kind::string;
      out.bytes = in_.substr(start, pos_ - start);
      return true;
    }
    return false;
  }

  // "key = value;" pairs up to `closing`, or to the end of the text when it is 0.
  bool members(PlistValue& out, int depth, char closing) {
    // A repeated key's value is still read and counted, so its syntax is checked, but only the
    // first value written is kept.
    std::unordered_set<std::string> seen;
    for (;;) {
      skip();
      // With `closing` 0 only the end of the text ends the members; a stray '}' there is then read
      // as a value and refused.
      if (closing ? at(closing) : pos_ == in_.size()) {
        if (closing) ++pos_;
        return true;
      }
      PlistValue key;
      // A key may be quoted or unquoted, but a dictionary, array, data or typed scalar as a key
      // refuses the list.
      if (!value(key, depth + 1) || key.kind != Kind::string) return false;
      skip();
      if (!at('=')) return false;
      ++pos_;
      skip();
      PlistValue v;
      if (!value(v, depth + 1)) return false;
      skip();
      if (!at(';')) return false;
      ++pos_;
      if (seen.insert(key.bytes).second) out.members.push_back({std::move(key.bytes), std::move(v)});
    }
  }

  // "()" is an empty array and "(a, b,)" holds two items; two items without a comma between them
  // are refused.
  bool items(PlistValue& out, int depth) {
    skip();
    if (at(')')) {
      ++pos_;
      return true;
    }
    for (;;) {
      PlistValue v;
      skip();
      if (!value(v, depth + 1)) return false;
      out.items.push_back(std::move(v));
      skip();
      if (at(',')) {
        ++pos_;
        skip();
        if (at(')')) {  // a trailing comma is allowed
          ++pos_;
          return true;
        }
        continue;
      }
      if (at(')')) {
        ++pos_;
        return true;
      }
      return false;
    }
  }

  // Either quote may open a string, and only the same quote closes it, so "it's" needs no escape.
  bool quoted(PlistValue& out, char quote) {
    ++pos_;
    out.kind = Kind::string;
    std::string& s = out.bytes;
    while (pos_ < in_.size()) {
      const char c = in_[pos_++];
      if (c == quote) return true;
      if (c != '\\') {
        s.push_back(c);
        continue;
      }
      // A backslash as the last byte of the text refuses the string.
      if (pos_ >= in_.size()) return false;
      const char e = in_[pos_++];
      switch (e) {
        case 'a': s.push_back('\a'); break;
        case 'b': s.push_back('\b'); break;
        case 'f': s.push_back('\f'); break;
        case 'n': s.push_back('\n'); break;
        case 'r': s.push_back('\r'); break;
        case 't': s.push_back('\t'); break;
        case 'v': s.push_back('\v'); break;
        case 'U':
        case 'u': {
          std::uint32_t cp = 0;
          int n = 0;
          for (; n < 4 && pos_ < in_.size() && hex_digit(in_[pos_]) >= 0; ++n, ++pos_) {
            cp = cp * 16 + static_cast<std::uint32_t>(hex_digit(in_[pos_]));
          }
          if (n == 0) return false;
          append_utf8(s, cp);
          break;
        }
        default:
          // Up to three octal digits, kept to one byte: "\101" is 'A', and "\777" (511) becomes
          // 0xFF.
          if (e >= '0' && e <= '7') {
            unsigned v = static_cast<unsigned>(e - '0');
            for (int n = 1; n < 3 && pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '7'; ++n, ++pos_) {
              v = v * 8 + static_cast<unsigned>(in_[pos_] - '0');
            }
            s.push_back(static_cast<char>(v & 0xFF));
          } else {
            // An unknown escape keeps its character, which is how "\\" and "\"" read.
            s.push_back(e);
          }
      }
    }
    return false;  // the text ended inside the string
  }

  // <hex data> or a typed scalar <*I12>, <*R1.5>, <*BY>, <*D2020-01-01 00:00:00 +0000>.
  bool angle(PlistValue& out) {
    ++pos_;
    // The first '>' ends the body, so no data or typed scalar can hold one.
    const std::size_t end = in_.find('>', pos_);
    if (end == std::string_view::npos) return false;
    const std::string_view body = in_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (body.starts_with("*")) return typed(body.substr(1), out);
    out.kind = Kind::data;
    int high = -1;
    for (char c : body) {
      // White space between hex digits is allowed: "<0a 1B>" is the two bytes 0x0A and 0x1B; an
      // odd count of digits is refused.
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
      const int d = hex_digit(c);
      if (d < 0) return false;
      if (high < 0) {
        high = d;
      } else {
        out.bytes.push_back(static_cast<char>(high * 16 + d));
        high = -1;
      }
    }
    return high < 0;
  }

  static bool typed(std::string_view body, PlistValue& out) {
    if (body.empty()) return false;
    const char type = body.front();
    body.remove_prefix(1);
    if (type == 'B') {
      if (body != "Y" && body != "N") return false;
      out.kind = Kind::boolean;
      out.boolean = body == "Y";
      return true;
    }
    if (type == 'I') {
      // An integer the signed 64 bits cannot hold is there but unusable.
      bool malformed = false;
      // A bad spelling refuses the whole list, while a well-spelled value beyond 64 bits stays as
      // a `none` value that lookups treat as absent.
      const auto v = plist_integer(body, malformed);
      if (malformed) return false;
      out.kind = v ? Kind::integer : Kind::none;
      out.integer = v.value_or(0);
      return true;
    }
    if (type == 'R') {
      // from_chars, not strtod: the locale GTK sets must not change how a number reads.
      double d = 0;
      const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), d);
      // The number must fill the whole body: "1.5x" is refused.
      if (body.empty() || ec != std::errc() || end != body.data() + body.size()) return false;
      out.kind = Kind::real;
      out.real = d;
      return true;
    }
    if (type == 'D') {
      out.kind = Kind::date;  // kept for its type; no caller reads the time of a text-form date
      return true;
    }
    return false;
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  std::size_t objects_ = 0;
};

}  // namespace

// A fresh reader for each call, so no count or position is carried over from an earlier list.
std::optional<PlistValue> parse_text_plist(std::string_view bytes) { return TextReader(bytes).document(); }

}  // namespace zelvo
