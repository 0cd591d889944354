#include <algorithm>
#include <unordered_set>
#include <vector>

#include "base/hex.hpp"
#include "base/text.hpp"
#include "formats/plist.hpp"
#include "formats/plist_forms.hpp"

namespace zelvo::plist_detail {
namespace {

// Character data as libplist reads it: the five named entities and character references of a
// character other than NUL. libplist refuses the list for any other '&', so none is given here.
// Each '&' is consumed with the text up to its ';', or ends the reading: one pass. Appended to
// `out`; false when refused.
bool xml_text(std::string_view in, std::string& out) {
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t amp = std::min(in.find('&', i), in.size());
    out.append(in.substr(i, amp - i));
    if (amp == in.size()) break;
    const std::size_t semi = in.find(';', amp);
    if (semi == std::string_view::npos) return false;
    const std::string_view ref = in.substr(amp + 1, semi - amp - 1);
    i = semi + 1;
    static constexpr std::pair<std::string_view, char> named[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    const auto known = std::ranges::find(named, ref, &std::pair<std::string_view, char>::first);
    if (known != std::end(named)) {
      out.push_back(known->second);
      continue;
    }
    if (ref.size() < 2 || ref[0] != '#') return false;
    const bool hex = ref[1] == 'x' || ref[1] == 'X';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t cp = 0;
    for (char c : digits) {
      const int d = hex_digit(c);
      if (d < 0 || d >= (hex ? 16 : 10)) return false;
      cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    }
    if (cp == 0 || cp > 0x10FFFF) return false;
    append_utf8(out, cp);
  }
  return true;
}

// Read text as libplist is given it. libplist decodes every entity by moving the rest of the
// text up, a cost of the text's length for each one, but takes a CDATA section as it stands, and
// a '>' in plain text too: text holding '<' or '&' goes as CDATA, split where it holds the
// section's end.
void append_for_libplist(std::string& out, std::string_view text) {
  if (text.find_first_of("<&") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out += "<![CDATA[";
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = std::min(text.find("]]>", i), text.size());
    out.append(text.substr(i, end - i));
    if (end == text.size()) break;
    out += "]]]]><![CDATA[>";  // "]]" closes one section, ">" opens the next
    i = end + 3;
  }
  out += "]]>";
}

}  // namespace

// What libplist reads of an XML text, rebuilt from our own reading of it: bare tags and character
// data only, with comments, processing instructions and declarations left out, and each element's
// text decoded here (entities and CDATA sections alike) and handed on without an entity. libplist
// thus sees no construct it could read otherwise than we do, so
// the structure counted here is the one it builds: at most kPlistMaxDepth arrays and dictionaries
// deep, at most kPlistMaxObjects elements. libplist keeps the last of a repeated key, so every
// later one is left out with its value. Integers outside the signed 64-bit range become empty data
// (a type no lookup of an integer accepts): libplist would saturate or wrap them.
std::optional<std::string> xml_checked(std::string_view in) {
  enum class Tag { plist, container, key, integer, leaf };
  auto tag_of = [](std::string_view name) -> std::optional<Tag> {
    if (name == "plist") return Tag::plist;
    if (name == "dict" || name == "array") return Tag::container;
    if (name == "key") return Tag::key;
    if (name == "integer") return Tag::integer;
    for (std::string_view leaf : {"string", "real", "true", "false", "date", "data"}) {
      if (name == leaf) return Tag::leaf;
    }
    return std::nullopt;
  };
  struct Open {
    std::string_view name;
    std::size_t at;  // where its start tag is in `out`
    std::unordered_set<std::string> keys;  // a dictionary's keys so far
    bool drop_next = false;                // the value after a repeated key goes too
  };
  std::string out;
  out.reserve(in.size());
  std::vector<Open> open;
  std::size_t leaf_at = std::string::npos;  // an open element that holds text
  // Its text as read so far, and the raw text after its last CDATA section, kept whole until then
  // (comments and instructions inside it break no entity, as in the text libplist was given).
  std::string leaf_text, leaf_raw;
  // Moves the raw text, decoded, to the text read; false when it holds an '&' libplist refuses.
  auto settle_raw = [&] {
    const bool read = xml_text(leaf_raw, leaf_text);
    leaf_raw.clear();
    return read;
  };
  std::string_view leaf_name;
  Tag leaf_tag = Tag::leaf;
  int depth = 0;
  std::size_t objects = 0;

  // A child of a dictionary is complete: dropped when it is the value of a repeated key.
  auto completed = [&](std::size_t at) {
    if (open.empty() || open.back().name != "dict" || !open.back().drop_next) return;
    out.resize(at);
    open.back().drop_next = false;
  };
  auto skip_to = [&](std::size_t& i, std::string_view end) {
    const std::size_t stop = in.find(end, i);
    if (stop == std::string_view::npos) return false;
    i = stop + end.size();
    return true;
  };

  std::size_t i = 0;
  while (i < in.size()) {
    if (in[i] != '<') {
      const std::size_t next = std::min(in.find('<', i), in.size());
      (leaf_at != std::string::npos ? leaf_raw : out).append(in.substr(i, next - i));
      i = next;
      continue;
    }
    const std::string_view rest = in.substr(i);
    if (rest.starts_with("<!--")) {
      i += 4;
      if (!skip_to(i, "-->")) return std::nullopt;
    } else if (rest.starts_with("<?")) {
      i += 2;
      if (!skip_to(i, "?>")) return std::nullopt;
    } else if (rest.starts_with("<![CDATA[")) {
      const std::size_t start = i + 9;
      i = start;
      if (!skip_to(i, "]]>")) return std::nullopt;
      if (leaf_at != std::string::npos) {
        if (!settle_raw()) return std::nullopt;
        leaf_text.append(in.substr(start, i - 3 - start));
        continue;
      }
      // Outside an element that holds text, where libplist refuses any text but white space, or
      // after the top value ignores it: the section as written, which holds no end of a section.
      out.append(in.substr(start - 9, i - (start - 9)));
    } else if (rest.starts_with("<!")) {
      // A document type declaration, with quoted texts and an internal subset that may hold '>'.
      char quote = 0;
      int brackets = 0;
      std::size_t k = i + 2;
      for (; k < in.size(); ++k) {
        const char c = in[k];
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
      if (k == in.size()) return std::nullopt;
      i = k + 1;
    } else {
      // A start or end tag; attributes are read past (a quoted value may hold '>') and left out.
      const bool closing = rest.starts_with("</");
      std::size_t k = i + (closing ? 2 : 1);
      const std::size_t name_start = k;
      while (k < in.size() && !is_space(in[k]) && in[k] != '/' && in[k] != '>') ++k;
      std::string_view name = in.substr(name_start, k - name_start);
      char quote = 0;
      for (; k < in.size(); ++k) {
        if (quote) {
          if (in[k] == quote) quote = 0;
        } else if (in[k] == '"' || in[k] == '\'') {
          if (closing) return std::nullopt;
          quote = in[k];
        } else if (in[k] == '>') {
          break;
        }
      }
      if (k == in.size() || name.empty()) return std::nullopt;
      const bool empty = !closing && in[k - 1] == '/';
      if (closing && in.substr(name_start + name.size(), k - name_start - name.size()).find_first_not_of(" \t\r\n") !=
                         std::string_view::npos) {
        return std::nullopt;
      }
      i = k + 1;
      const auto tag = tag_of(name);
      if (!tag) return std::nullopt;

      if (closing) {
        if (leaf_at != std::string::npos) {
          if (name != leaf_name) return std::nullopt;
          if (!settle_raw()) return std::nullopt;
          if (leaf_tag == Tag::key) {
            if (!open.empty() && open.back().name == "dict" && !open.back().drop_next &&
                !open.back().keys.insert(leaf_text).second) {
              out.resize(leaf_at);
              open.back().drop_next = true;
              leaf_at = std::string::npos;
              continue;
            }
          }
          append_for_libplist(out, leaf_text);
          if (bool malformed = false; leaf_tag == Tag::integer && !plist_integer(leaf_text, malformed)) {
            out.resize(leaf_at);
            out += "<data>";
            name = "data";
          }
          out += "</";
          out += name;
          out += '>';
          const std::size_t at = leaf_at;
          leaf_at = std::string::npos;
          completed(at);
          continue;
        }
        if (open.empty() || open.back().name != name) return std::nullopt;
        const std::size_t at = open.back().at;
        if (*tag == Tag::container) --depth;
        open.pop_back();
        out += "</";
        out += name;
        out += '>';
        completed(at);
        continue;
      }

      // Nothing opens inside an element that holds text, and a plist element only at the top.
      if (leaf_at != std::string::npos) return std::nullopt;
      if (*tag == Tag::plist ? !open.empty() : ++objects > kPlistMaxObjects) return std::nullopt;
      const std::size_t at = out.size();
      out += '<';
      out += name;
      out += empty ? "/>" : ">";
      if (empty) {
        if (*tag == Tag::key && !open.empty() && open.back().name == "dict" && !open.back().drop_next &&
            !open.back().keys.insert(std::string()).second) {
          out.resize(at);
          open.back().drop_next = true;
          continue;
        }
        completed(at);
        continue;
      }
      if (*tag == Tag::plist || *tag == Tag::container) {
        if (*tag == Tag::container && ++depth > kPlistMaxDepth) return std::nullopt;
        open.push_back({name, at, {}, false});
      } else {
        leaf_at = at;
        leaf_text.clear();
        leaf_name = name;
        leaf_tag = *tag;
      }
    }
  }
  if (!open.empty() || leaf_at != std::string::npos) return std::nullopt;
  return out;
}

}  // namespace zelvo::plist_detail
