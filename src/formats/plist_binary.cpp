#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "formats/plist.hpp"
#include "formats/plist_forms.hpp"

namespace zelvo::plist_detail {
namespace {

std::uint64_t big_endian(std::string_view b, std::size_t at, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

void append_big_endian(std::string& out, std::uint64_t v, std::size_t n) {
  for (std::size_t i = n; i-- > 0;) out.push_back(static_cast<char>(v >> (8 * i)));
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
//  - an ASCII string holding a NUL byte, which libplist would cut there, is written again as UTF-16
//    (see widen_strings_with_nul);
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
    const std::uint64_t top = big_endian(b_, trailer + 16, 8);
    if (!widen_strings_with_nul(trailer)) return std::nullopt;
    // Only after every rewrite: objects may overlap, and a rewrite may put NUL bytes into a key.
    if (!structure_fits(top)) return std::nullopt;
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

  // libplist ends an ASCII string at its first NUL, where the form's count says how long it is, so
  // an identifier "com.example.app\0.helper" would read as "com.example.app". Each such string is
  // written again after the last object as UTF-16 of the same characters, which libplist reads
  // whole (a byte outside ASCII, which no ASCII string holds, becomes U+FFFD), and the offset
  // table is written anew after it with 8-byte offsets. References are indexes into that table,
  // so nothing else changes. A string object that several offsets share is written once; the
  // added bytes are capped like the strings' expanded size.
  bool widen_strings_with_nul(std::size_t trailer) {
    std::string added;
    std::vector<std::uint64_t> offsets(static_cast<std::size_t>(objects_));
    std::unordered_map<std::size_t, std::uint64_t> widened;  // old offset, new offset
    bool any = false;
    for (std::uint64_t i = 0; i < objects_; ++i) {
      const std::size_t off = *object_at(i);
      offsets[static_cast<std::size_t>(i)] = off;
      if ((static_cast<unsigned char>(b_[off]) & 0xF0) != 0x50) continue;
      std::size_t text = 0;
      auto length = count_at(off, text);
      // A count that runs past the objects is libplist's to refuse.
      if (!length || *length > table_ - text) continue;
      const std::string_view chars = b_.substr(text, static_cast<std::size_t>(*length));
      if (chars.find('\0') == std::string_view::npos) continue;
      any = true;
      if (auto same = widened.find(off); same != widened.end()) {
        offsets[static_cast<std::size_t>(i)] = same->second;
        continue;
      }
      if (added.size() + 10 + chars.size() * 2 > kMaxBytes) return false;
      const std::uint64_t at = trailer + added.size();
      widened.emplace(off, at);
      offsets[static_cast<std::size_t>(i)] = at;
      if (chars.size() < 15) {
        added.push_back(static_cast<char>(0x60 | chars.size()));
      } else {
        added += "\x6F\x13";
        append_big_endian(added, chars.size(), 8);
      }
      for (char c : chars) {
        const auto u = static_cast<unsigned char>(c);
        append_big_endian(added, u < 0x80 ? u : 0xFFFD, 2);
      }
    }
    if (!any) return true;
    std::string out = copy_.substr(0, trailer);
    out += added;
    const std::uint64_t table = out.size();
    for (std::uint64_t o : offsets) append_big_endian(out, o, 8);
    std::string tail = copy_.substr(trailer, 32);
    tail[6] = 8;
    for (int k = 0; k < 8; ++k) tail[24 + k] = static_cast<char>(table >> (56 - 8 * k));
    out += tail;
    copy_ = std::move(out);
    b_ = copy_;
    offset_size_ = 8;
    table_ = table;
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

}  // namespace

std::optional<std::string> binary_checked(std::string_view in) { return BinaryCheck(in).run(); }

}  // namespace zelvo::plist_detail
