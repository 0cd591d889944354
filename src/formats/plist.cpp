#include "formats/plist.hpp"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

#include "base/fd.hpp"
#include "base/hex.hpp"
#include "base/text.hpp"

namespace zelvo {
namespace {

using Kind = PlistValue::Kind;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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

std::uint64_t big_endian(std::string_view b, std::size_t at, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// What libplist builds from a binary list is measured, and what it gets wrong is settled, before
// it sees the list, every object found through the offset table and every read bounds-checked:
//  - a 128-bit integer beyond the signed 64 bits (libplist keeps its low half, so 2^64-5 reads as
//    -5) is rewritten in place as data of the same length, which no integer lookup accepts;
//  - the structure is walked from the top object without recursion, each object measured once and
//    its size and depth remembered, so a reference reached many times costs one look; a reference
//    back into the path is a cycle. Besides the object count, the bytes of strings and data are
//    counted as expanded, since libplist copies a shared string at every reference too. The sizes
//    saturate: the walk stops as soon as one passes its cap;
//  - a dictionary key holding a NUL byte (libplist aborts the process on it, and would shorten it
//    anyway) refuses the whole list. Each key is read once, when the walk first reaches it as one.
// Every step is bounded by what an acceptable list may hold, so the time is linear in the file
// whatever its offset table makes objects share or overlap.
class BinaryCheck {
 public:
  explicit BinaryCheck(std::string_view in) : copy_(in) {}

  std::optional<std::string> run() {
    b_ = copy_;
    if (b_.size() < 8 + 32) return std::nullopt;
    const std::size_t trailer = b_.size() - 32;
    offset_size_ = static_cast<unsigned char>(b_[trailer + 6]);
    ref_size_ = static_cast<unsigned char>(b_[trailer + 7]);
    objects_ = big_endian(b_, trailer + 8, 8);
    table_ = big_endian(b_, trailer + 24, 8);
    if (offset_size_ < 1 || offset_size_ > 8 || ref_size_ < 1 || ref_size_ > 8) return std::nullopt;
    if (table_ >= trailer || objects_ > (trailer - table_) / offset_size_) return std::nullopt;
    // A writer stores an object once however often it is referred to, so a table longer than the
    // cap holds objects nothing reaches, or more than may be built.
    if (objects_ > kPlistMaxObjects) return std::nullopt;
    if (!rewrite_wide_integers()) return std::nullopt;
    // Only after every rewrite: objects may overlap, and a rewrite may put NUL bytes into a key.
    if (!structure_fits(big_endian(b_, trailer + 16, 8))) return std::nullopt;
    return std::move(copy_);
  }

 private:
  // Four times the largest Info.plist read, which written out once holds no more than its size.
  static constexpr std::uint64_t kMaxBytes = std::uint64_t{16} << 20;
  enum : std::uint8_t { unseen, visiting, done };
  struct Measure {
    std::uint32_t objects = 0;
    std::uint32_t bytes = 0;
    std::uint8_t height = 0;  // containers from this one down, itself included
    std::uint8_t state = unseen;
    bool key_checked = false;
  };
  struct Frame {
    std::size_t index, refs_at;
    std::uint64_t refs, keys, next = 0, objects = 1, bytes = 0;
    unsigned height = 0;
  };

  std::optional<std::size_t> object_at(std::uint64_t ref) const {
    if (ref >= objects_) return std::nullopt;
    const std::uint64_t off = big_endian(b_, static_cast<std::size_t>(table_ + ref * offset_size_), offset_size_);
    if (off < 8 || off >= table_) return std::nullopt;
    return static_cast<std::size_t>(off);
  }

  // The count after a marker: its low nibble, or an integer object that follows when it is 0xF.
  std::optional<std::uint64_t> count_at(std::size_t off, std::size_t& body) const {
    const unsigned low = static_cast<unsigned char>(b_[off]) & 0xF;
    body = off + 1;
    if (low != 0xF) return low;
    if (body >= table_) return std::nullopt;
    const unsigned m = static_cast<unsigned char>(b_[body]);
    if ((m & 0xF0) != 0x10 || (m & 0xF) > 3) return std::nullopt;
    const std::size_t n = std::size_t{1} << (m & 0xF);
    if (body + 1 + n > table_) return std::nullopt;
    const std::uint64_t c = big_endian(b_, body + 1, n);
    body += 1 + n;
    return c;
  }

  bool rewrite_wide_integers() {
    for (std::uint64_t i = 0; i < objects_; ++i) {
      auto off = object_at(i);
      if (!off) return false;
      if (static_cast<unsigned char>(b_[*off]) != 0x14) continue;
      if (*off + 17 > table_) return false;
      const std::uint64_t high = big_endian(b_, *off + 1, 8), low = big_endian(b_, *off + 9, 8);
      const bool fits = (high == 0 && low >> 63 == 0) || (high == ~std::uint64_t{0} && low >> 63 == 1);
      // Data whose length, 14, is written as a following one-byte integer: 17 bytes as well.
      if (!fits) copy_.replace(*off, 17, std::string("\x4F\x10\x0E", 3) + std::string(14, '\0'));
    }
    return true;
  }

  // A key that is a string must hold no NUL character. Keys that are not strings are libplist's
  // to refuse.
  bool key_fits(std::uint64_t index) {
    Measure& m = seen_[static_cast<std::size_t>(index)];
    if (m.key_checked) return true;
    m.key_checked = true;
    auto off = object_at(index);
    if (!off) return false;
    const unsigned marker = static_cast<unsigned char>(b_[*off]) & 0xF0;
    if (marker != 0x50 && marker != 0x60) return true;
    std::size_t text = 0;
    auto length = count_at(*off, text);
    const std::uint64_t unit = marker == 0x60 ? 2 : 1;
    if (!length || *length > (table_ - text) / unit) return false;
    // Every key read is a distinct object of the tree libplist would build, so all of them
    // together hold no more than its bytes; keys that overlap in the file cannot cost more.
    key_bytes_ += *length * unit;
    if (key_bytes_ > kMaxBytes) return false;
    const std::string_view chars = b_.substr(text, static_cast<std::size_t>(*length * unit));
    if (unit == 1) return chars.find('\0') == std::string_view::npos;
    for (std::size_t c = 0; c < chars.size(); c += 2) {
      if (chars[c] == 0 && chars[c + 1] == 0) return false;
    }
    return true;
  }

  bool add(Frame& parent, std::uint64_t count, std::uint64_t size, unsigned height) {
    parent.objects += count;
    parent.bytes += size;
    parent.height = std::max(parent.height, height + 1);
    return parent.objects <= kPlistMaxObjects && parent.bytes <= kMaxBytes;
  }

  // Takes the object at `index` into the walk: counted at once when it was measured before,
  // entered otherwise.
  bool reach(std::uint64_t index) {
    if (index >= objects_) return false;
    Measure& m = seen_[static_cast<std::size_t>(index)];
    if (m.state == visiting) return false;
    const std::size_t depth = path_.size();  // containers above it
    if (m.state == done) return depth + m.height <= kPlistMaxDepth && add(path_.back(), m.objects, m.bytes, m.height);
    auto off = object_at(index);
    if (!off) return false;
    const unsigned kind = static_cast<unsigned char>(b_[*off]) >> 4;
    Frame f{static_cast<std::size_t>(index), 0, 0, 0};
    if (kind >= 0x4 && kind <= 0xD && kind != 0x8 && kind != 0x9) {
      std::size_t body = 0;
      auto count = count_at(*off, body);
      if (!count) return false;
      if (kind >= 0xA) {
        // Arrays, sets and dictionaries: references follow, two for each member of a dictionary.
        const std::uint64_t per = kind == 0xD ? 2 : 1;
        if (depth >= kPlistMaxDepth || *count > (table_ - body) / ref_size_ / per) return false;
        f.refs = *count * per;
        f.keys = kind == 0xD ? *count : 0;
        f.refs_at = body;
        f.height = 1;
      } else {
        // Data and strings. A UTF-16 unit takes two bytes here and up to three in the UTF-8 that
        // libplist makes of it, which is what it copies at each reference.
        f.bytes = std::min<std::uint64_t>(*count, kMaxBytes + 1) * (kind == 0x6 ? 3 : 1);
      }
    }
    m.state = visiting;
    path_.push_back(f);
    return true;
  }

  bool structure_fits(std::uint64_t top) {
    if (top >= objects_) return false;
    seen_.assign(static_cast<std::size_t>(objects_), Measure{});
    if (!reach(top)) return false;
    // Each reference read belongs to a distinct container of the tree libplist would build, so
    // an acceptable list has no more of them than objects.
    std::uint64_t refs_read = 0;
    while (!path_.empty()) {
      Frame& f = path_.back();
      if (f.next < f.refs) {
        if (++refs_read > kPlistMaxObjects) return false;
        const std::uint64_t ref =
            big_endian(b_, static_cast<std::size_t>(f.refs_at + f.next * ref_size_), ref_size_);
        const bool key = f.next < f.keys;
        ++f.next;
        if (key && (ref >= objects_ || !key_fits(ref))) return false;
        if (!reach(ref)) return false;
        continue;
      }
      const Frame finished = f;
      path_.pop_back();
      if (finished.objects > kPlistMaxObjects || finished.bytes > kMaxBytes) return false;
      Measure& m = seen_[finished.index];
      m.objects = static_cast<std::uint32_t>(finished.objects);
      m.bytes = static_cast<std::uint32_t>(finished.bytes);
      m.height = static_cast<std::uint8_t>(finished.height);
      m.state = done;
      if (!path_.empty() && !add(path_.back(), finished.objects, finished.bytes, finished.height)) return false;
    }
    return true;
  }

  std::string copy_;
  std::string_view b_;
  std::size_t offset_size_ = 0, ref_size_ = 0;
  std::uint64_t objects_ = 0, table_ = 0, key_bytes_ = 0;
  std::vector<Measure> seen_;
  std::vector<Frame> path_;
};

std::optional<std::string> binary_checked(std::string_view in) { return BinaryCheck(in).run(); }

struct PlistFree {
  void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};

bool convert(plist_t node, PlistValue& out, int depth) {
  if (depth > kPlistMaxDepth) return false;
  switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
      std::uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      out.kind = Kind::string;
      if (text) out.bytes.assign(text, length);
      return true;
    }
    case PLIST_UINT: {
      // The 64 bits as the binary form stores them: two's complement.
      std::uint64_t v = 0;
      plist_get_uint_val(node, &v);
      out.kind = Kind::integer;
      out.integer = static_cast<std::int64_t>(v);
      return true;
    }
    case PLIST_REAL:
      out.kind = Kind::real;
      plist_get_real_val(node, &out.real);
      return true;
    case PLIST_BOOLEAN: {
      std::uint8_t b = 0;
      plist_get_bool_val(node, &b);
      out.kind = Kind::boolean;
      out.boolean = b != 0;
      return true;
    }
    case PLIST_DATE: {
      std::int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      out.kind = Kind::date;
      out.real = 978307200.0 + sec + usec / 1e6;  // seconds since 1970; the form counts from 2001
      return true;
    }
    case PLIST_DATA: {
      std::uint64_t length = 0;
      const char* bytes = plist_get_data_ptr(node, &length);
      out.kind = Kind::data;
      if (bytes) out.bytes.assign(bytes, length);
      return true;
    }
    case PLIST_ARRAY: {
      out.kind = Kind::array;
      const std::uint32_t n = plist_array_get_size(node);
      out.items.resize(n);
      // Walked, not indexed: libplist finds an item of a binary list's array by counting to it.
      plist_array_iter it = nullptr;
      plist_array_new_iter(node, &it);
      if (!it) return n == 0;
      bool ok = true;
      for (std::uint32_t k = 0; ok && k < n; ++k) {
        plist_t item = nullptr;
        plist_array_next_item(node, it, &item);
        ok = item && convert(item, out.items[k], depth + 1);
      }
      std::free(it);
      return ok;
    }
    case PLIST_DICT: {
      out.kind = Kind::dict;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      if (!it) return true;
      bool ok = true;
      // libplist keeps every member of a binary dictionary. The keys seen are views of the members'
      // own keys, which stay in place: the members never outgrow what is reserved here.
      const std::uint32_t n = plist_dict_get_size(node);
      out.members.reserve(n);
      std::unordered_set<std::string_view> keys;
      keys.reserve(n);
      while (out.members.size() < n) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        if (!value || !key) {
          ok = !value;
          std::free(key);
          break;
        }
        if (keys.contains(key)) {
          std::free(key);
          continue;
        }
        PlistMember& m = out.members.emplace_back(PlistMember{key, {}});
        std::free(key);
        keys.insert(m.key);
        ok = convert(value, m.value, depth + 1);
        if (!ok) break;
      }
      std::free(it);
      return ok;
    }
    default:
      out.kind = Kind::none;
      return true;
  }
}

std::optional<PlistValue> from_libplist(plist_t root) {
  std::unique_ptr<void, PlistFree> owner(root);
  if (!root) return std::nullopt;
  PlistValue value;
  if (!convert(root, value, 0)) return std::nullopt;
  return value;
}

// The text after a UTF-16 mark as UTF-8: at most half as long again, as each unit gives at most
// three bytes and a pair four.
std::string utf8_of_utf16(std::string_view in, bool big_endian_units) {
  std::string out;
  out.reserve(in.size() / 2 * 3);
  auto unit = [&](std::size_t at) -> char32_t {
    const auto a = static_cast<unsigned char>(in[at]), b = static_cast<unsigned char>(in[at + 1]);
    return big_endian_units ? a << 8 | b : b << 8 | a;
  };
  std::size_t i = 0;
  for (; i + 1 < in.size(); i += 2) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < in.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    append_utf8(out, u);  // an unpaired surrogate becomes U+FFFD there
  }
  if (i < in.size()) append_utf8(out, 0xFFFD);
  return out;
}

bool looks_like_xml(std::string_view bytes) {
  while (!bytes.empty() && is_space(bytes.front())) bytes.remove_prefix(1);
  return bytes.starts_with("<?xml") || bytes.starts_with("<!DOCTYPE") || bytes.starts_with("<plist") ||
         bytes.starts_with("<!--");
}

}  // namespace

std::optional<std::int64_t> plist_integer(std::string_view text, bool& malformed) {
  malformed = false;
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  malformed = text.empty();
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t value = 0;
  bool fits = true;
  for (char c : text) {
    const int d = hex_digit(c);
    if (d < 0 || static_cast<unsigned>(d) >= base) {
      malformed = true;
      break;
    }
    const auto u = static_cast<unsigned>(d);
    if (fits && value > (limit - u) / base) fits = false;
    if (fits) value = value * base + u;
  }
  if (malformed || !fits) return std::nullopt;
  if (negative) return value == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                         : -static_cast<std::int64_t>(value);
  return static_cast<std::int64_t>(value);
}

const PlistValue* PlistValue::find(std::string_view key) const {
  if (kind != Kind::dict) return nullptr;
  for (const auto& [k, v] : members) {
    if (k == key) return &v;
  }
  return nullptr;
}

std::optional<std::string_view> PlistValue::string(std::string_view key) const {
  const PlistValue* v = find(key);
  if (!v || v->kind != Kind::string) return std::nullopt;
  return std::string_view(v->bytes);
}

std::optional<std::int64_t> PlistValue::int64(std::string_view key) const {
  const PlistValue* v = find(key);
  if (!v || v->kind != Kind::integer) return std::nullopt;
  return v->integer;
}

std::optional<PlistValue> parse_plist(std::string_view bytes) {
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  if (bytes.starts_with("bplist")) {
    auto checked = binary_checked(bytes);
    if (!checked) return std::nullopt;
    plist_t root = nullptr;
    plist_from_bin(checked->data(), static_cast<std::uint32_t>(checked->size()), &root);
    return from_libplist(root);
  }
  std::string decoded;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    decoded = utf8_of_utf16(bytes.substr(2), bytes[0] == '\xFE');
    if (decoded.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    bytes = decoded;
  } else if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
  }
  if (looks_like_xml(bytes)) {
    auto checked = xml_checked(bytes);
    if (!checked) return std::nullopt;
    plist_t root = nullptr;
    plist_from_xml(checked->data(), static_cast<std::uint32_t>(checked->size()), &root);
    return from_libplist(root);
  }
  return parse_text_plist(bytes);
}

std::optional<std::string> read_small_file(const std::string& path, std::size_t cap) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > cap) {
    return std::nullopt;
  }
  std::string out(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t got = 0;
  // One byte beyond the size seen: a file that grew past the cap meanwhile is refused too.
  while (got < out.size()) {
    const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got > cap) return std::nullopt;
    if (got == out.size()) out.resize(std::min(cap + 1, out.size() * 2));
  }
  out.resize(got);
  return out;
}

}  // namespace zelvo
