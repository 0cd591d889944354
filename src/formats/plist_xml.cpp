#include <algorithm>
#include <deque>
#include <unordered_set>
#include <vector>

#include "base/hex.hpp"
#include "base/text.hpp"
#include "formats/markup_scan.hpp"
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

// One reading of an XML text, as xml_checked describes.
class XmlCheck {
 public:
  explicit XmlCheck(std::string_view in) : in_(in) { out_.reserve(in.size()); }

  std::optional<XmlForLibplist> run() {
    while (i_ < in_.size()) {
      if (in_[i_] != '<') {
        text();
      } else if (!markup()) {
        return std::nullopt;
      }
    }
    if (!open_.empty() || in_leaf()) return std::nullopt;
    return XmlForLibplist{std::move(out_), std::move(keys_)};
  }

 private:
  enum class Tag { plist, container, key, integer, leaf };
  struct Open {
    std::string_view name;
    std::size_t at;                        // where its start tag is in `out_`
    std::unordered_set<std::string_view> keys;  // a dictionary's keys so far, in `keys_`
    bool drop_next = false;                // the value after a repeated key goes too
  };

  static std::optional<Tag> tag_of(std::string_view name) {
    if (name == "plist") return Tag::plist;
    if (name == "dict" || name == "array") return Tag::container;
    if (name == "key") return Tag::key;
    if (name == "integer") return Tag::integer;
    for (std::string_view leaf : {"string", "real", "true", "false", "date", "data"}) {
      if (name == leaf) return Tag::leaf;
    }
    return std::nullopt;
  }

  bool in_leaf() const { return leaf_at_ != std::string::npos; }

  // Moves the raw text, decoded, to the text read; false when it holds an '&' libplist refuses.
  bool settle_raw() {
    const bool read = xml_text(leaf_raw_, leaf_text_);
    leaf_raw_.clear();
    return read;
  }

  // A child of a dictionary is complete: dropped when it is the value of a repeated key.
  void completed(std::size_t at) {
    if (open_.empty() || open_.back().name != "dict" || !open_.back().drop_next) return;
    out_.resize(at);
    open_.back().drop_next = false;
  }

  // Whether `key` was a key of the open dictionary already; its value is then dropped too.
  bool repeated_key(std::string_view key) {
    if (open_.empty() || open_.back().name != "dict" || open_.back().drop_next ||
        open_.back().keys.insert(key).second) {
      return false;
    }
    open_.back().drop_next = true;
    return true;
  }

  bool skip_to(std::string_view end) {
    const std::size_t stop = in_.find(end, i_);
    if (stop == std::string_view::npos) return false;
    i_ = stop + end.size();
    return true;
  }

  void text() {
    const std::size_t next = std::min(in_.find('<', i_), in_.size());
    (in_leaf() ? leaf_raw_ : out_).append(in_.substr(i_, next - i_));
    i_ = next;
  }

  bool markup() {
    const std::string_view rest = in_.substr(i_);
    if (rest.starts_with("<!--")) {
      i_ += 4;
      return skip_to("-->");
    }
    if (rest.starts_with("<?")) {
      i_ += 2;
      return skip_to("?>");
    }
    if (rest.starts_with("<![CDATA[")) return cdata();
    if (rest.starts_with("<!")) return declaration();
    return tag(rest.starts_with("</"));
  }

  bool cdata() {
    const std::size_t start = i_ + 9;
    i_ = start;
    if (!skip_to("]]>")) return false;
    if (in_leaf()) {
      if (!settle_raw()) return false;
      leaf_text_.append(in_.substr(start, i_ - 3 - start));
      return true;
    }
    // Outside an element that holds text, where libplist refuses any text but white space, or
    // after the top value ignores it: the section as written, which holds no end of a section.
    out_.append(in_.substr(start - 9, i_ - (start - 9)));
    return true;
  }

  // A document type declaration, with quoted texts and an internal subset that may hold '>'.
  bool declaration() {
    const std::size_t k = declaration_end(in_, i_);
    if (k == in_.size()) return false;
    i_ = k + 1;
    return true;
  }

  // A start or end tag; attributes are read past (a quoted value may hold '>') and left out.
  bool tag(bool closing) {
    std::size_t k = i_ + (closing ? 2 : 1);
    const std::size_t name_start = k;
    while (k < in_.size() && !is_space(in_[k]) && in_[k] != '/' && in_[k] != '>') ++k;
    const std::string_view name = in_.substr(name_start, k - name_start);
    char quote = 0;
    for (; k < in_.size(); ++k) {
      if (quote) {
        if (in_[k] == quote) quote = 0;
      } else if (in_[k] == '"' || in_[k] == '\'') {
        if (closing) return false;
        quote = in_[k];
      } else if (in_[k] == '>') {
        break;
      }
    }
    if (k == in_.size() || name.empty()) return false;
    const bool empty = !closing && in_[k - 1] == '/';
    if (closing && in_.substr(name_start + name.size(), k - name_start - name.size()).find_first_not_of(" \t\r\n") !=
                       std::string_view::npos) {
      return false;
    }
    i_ = k + 1;
    const auto kind = tag_of(name);
    if (!kind) return false;
    if (!closing) return open(name, *kind, empty);
    return in_leaf() ? close_leaf(name) : close(name, *kind);
  }

  bool close_leaf(std::string_view name) {
    if (name != leaf_name_) return false;
    if (!settle_raw()) return false;
    // libplist would have cut such a key short, as it would a binary list's, which is refused.
    if (leaf_tag_ == Tag::key && leaf_text_.find('\0') != std::string::npos) return false;
    if (leaf_tag_ == Tag::key) {
      keys_.push_back(std::move(leaf_text_));
      leaf_text_.clear();
      if (repeated_key(keys_.back())) {
        keys_.pop_back();
        out_.resize(leaf_at_);
        leaf_at_ = std::string::npos;
        return true;
      }
      out_ += std::to_string(keys_.size() - 1);
    } else if (leaf_tag_ == Tag::integer) {
      // libplist would read a leading 0 as octal ("0123" as 83, "09" as 0): it is handed the
      // value's own decimal spelling.
      bool malformed = false;
      if (auto v = plist_integer(leaf_text_, malformed)) {
        out_ += std::to_string(*v);
      } else {
        out_.resize(leaf_at_);
        out_ += "<data>";
        name = "data";
      }
    } else {
      append_for_libplist(out_, leaf_text_);
    }
    out_ += "</";
    out_ += name;
    out_ += '>';
    const std::size_t at = leaf_at_;
    leaf_at_ = std::string::npos;
    completed(at);
    return true;
  }

  bool close(std::string_view name, Tag kind) {
    if (open_.empty() || open_.back().name != name) return false;
    const std::size_t at = open_.back().at;
    if (kind == Tag::container) --depth_;
    open_.pop_back();
    out_ += "</";
    out_ += name;
    out_ += '>';
    completed(at);
    return true;
  }

  bool open(std::string_view name, Tag kind, bool empty) {
    // Nothing opens inside an element that holds text, and a plist element only at the top.
    if (in_leaf()) return false;
    if (kind == Tag::plist ? !open_.empty() : ++objects_ > kPlistMaxObjects) return false;
    const std::size_t at = out_.size();
    out_ += '<';
    out_ += name;
    out_ += empty ? "/>" : ">";
    if (empty) {
      if (kind == Tag::key) {
        out_.resize(at);
        if (repeated_key(std::string_view(""))) return true;
        out_ += "<key>" + std::to_string(keys_.size()) + "</key>";
        keys_.emplace_back();
      }
      completed(at);
      return true;
    }
    if (kind == Tag::plist || kind == Tag::container) {
      if (kind == Tag::container && ++depth_ > kPlistMaxDepth) return false;
      open_.push_back({name, at, {}, false});
    } else {
      leaf_at_ = at;
      leaf_text_.clear();
      leaf_name_ = name;
      leaf_tag_ = kind;
    }
    return true;
  }

  std::string_view in_;
  std::size_t i_ = 0;
  std::string out_;
  std::vector<Open> open_;
  std::size_t leaf_at_ = std::string::npos;  // an open element that holds text
  // Its text as read so far, and the raw text after its last CDATA section, kept whole until then
  // (comments and instructions inside it break no entity, as in the text libplist was given).
  std::string leaf_text_, leaf_raw_;
  std::string_view leaf_name_;
  Tag leaf_tag_ = Tag::leaf;
  int depth_ = 0;
  std::size_t objects_ = 0;
  std::deque<std::string> keys_;  // every key handed on, in the order written; never moved
};

}  // namespace

// What libplist reads of an XML text, rebuilt from our own reading of it: bare tags and character
// data only, with comments, processing instructions and declarations left out, and each element's
// text decoded here (entities and CDATA sections alike) and handed on without an entity. libplist
// thus sees no construct it could read otherwise than we do, so
// the structure counted here is the one it builds: at most kPlistMaxDepth arrays and dictionaries
// deep, at most kPlistMaxObjects elements. libplist keeps the last of a repeated key, so every
// later one is left out with its value. Integers go as the decimal spelling of the value read here;
// those outside the signed 64-bit range become empty data (a type no lookup of an integer
// accepts): libplist would saturate or wrap them.
//
// Keys go to libplist as their indexes, not as written: libplist looks every key of a dictionary
// of more than 500 members up in a table of 4,096 buckets by its djb2 sum, so keys made to share
// one sum ("Aa" and "B@" add the same) would cost a comparison with every earlier one. Decimal
// indexes spread over the buckets and differ within their first bytes; the repeated keys that
// libplist's look-up is for are gone already.
std::optional<XmlForLibplist> xml_checked(std::string_view in) { return XmlCheck(in).run(); }

}  // namespace zelvo::plist_detail
