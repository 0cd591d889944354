/*
 * Parses property lists in binary, XML or text form into PlistValue trees. Binary and XML bytes
 * are first checked and rewritten so that libplist never meets integers beyond 64 bits, nesting
 * beyond kPlistMaxDepth or keys holding NUL. libplist then parses the checked bytes, and its nodes
 * are copied into PlistValue under the same depth bound, with the libplist tree freed on every
 * path. read_small_file supplies bounded bytes from a regular file.
 */
#include "platform/plist.hpp"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>

#include "platform/fd.hpp"
#include "platform/hex.hpp"

namespace zelvo {
namespace {

using Kind = PlistValue::Kind;

// These are the four whitespace characters XML allows around markup.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// libplist saturates or wraps integers it cannot hold and recurses without a bound. Before it
// sees an XML text, integers outside the signed 64-bit range become empty data (a type no lookup
// of an integer accepts) and nesting beyond the limit refuses the whole text. Comments and CDATA
// sections are copied as they are.
std::optional<std::string> xml_checked(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  int depth = 0;
  std::size_t i = 0;
  // Copies from i through the end marker, or to the end of the input when the marker never
  // appears.
  auto copy_through = [&](std::string_view end) {
    const std::size_t stop = in.find(end, i);
    const std::size_t to = stop == std::string_view::npos ? in.size() : stop + end.size();
    out.append(in.substr(i, to - i));
    i = to;
  };
  while (i < in.size()) {
    const std::string_view rest = in.substr(i);
    // Bytes outside markup are copied one at a time.
    if (rest.front() != '<') {
      out.push_back(rest.front());
      ++i;
    } else if (rest.starts_with("<!--")) {
      copy_through("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      copy_through("]]>");
    } else if (rest.starts_with("<integer>")) {
      // An integer element that never closes refuses the whole text.
      const std::size_t close = rest.find("</integer>");
      if (close == std::string_view::npos) return std::nullopt;
      bool malformed = false;
      // The body lies between "<integer>" (9 bytes) and the close tag; a body such as
      // "9223372036854775808" or "12a" fails plist_integer and is replaced.
      if (plist_integer(rest.substr(9, close - 9), malformed)) {
        out.append(rest.substr(0, close + 10));
      } else {
        out.append("<data></data>");
      }
      // close + 10 steps past "</integer>", which is 10 bytes long.
      i += close + 10;
    } else {
      // A self-closing "<dict/>" or "<array/>" has '/' before its first '>' and opens no level.
      const bool opens = (rest.starts_with("<dict") || rest.starts_with("<array")) &&
                         rest.size() > 5 && rest.find('>') != std::string_view::npos &&
                         rest[rest.find('>') - 1] != '/';
      // The depth counts opened levels, so one level beyond kPlistMaxDepth refuses the text.
      if (opens && ++depth > kPlistMaxDepth) return std::nullopt;
      if (rest.starts_with("</dict") || rest.starts_with("</array")) --depth;
      // Only the '<' is consumed here; the rest of the tag is copied by the byte branch on later
      // passes.
      out.push_back('<');
      ++i;
    }
  }
  return out;
}

// Reads n bytes at `at` as an unsigned big-endian number, so the bytes 01 02 give 258; n is at
// most 8.
std::uint64_t big_endian(std::string_view b, std::size_t at, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Two things libplist gets wrong are settled before it sees a binary list, every object found
// through the offset table and every read bounds-checked: a dictionary key holding a NUL byte
// (libplist aborts the process on it, and would shorten it anyway) refuses the whole list, and a
// 128-bit integer beyond the signed 64 bits (libplist keeps its low half, so 2^64-5 reads as -5)
// is rewritten in place as data of the same length, which no integer lookup accepts.
std::optional<std::string> binary_checked(std::string_view in) {
  // Rewrites go into this copy and always keep the length, so every offset read through b stays
  // valid for it.
  std::string copy(in);
  std::string_view b = copy;
  // The smallest accepted input is the 8-byte "bplist" header plus the 32-byte trailer.
  if (b.size() < 8 + 32) return std::nullopt;
  const std::size_t trailer = b.size() - 32;
  // The trailer holds the offset size at byte 6, the reference size at byte 7, the object count at
  // bytes 8 to 15 and the offset table's start at bytes 24 to 31.
  const std::size_t offset_size = static_cast<unsigned char>(b[trailer + 6]);
  const std::size_t ref_size = static_cast<unsigned char>(b[trailer + 7]);
  const std::uint64_t objects = big_endian(b, trailer + 8, 8);
  const std::uint64_t table = big_endian(b, trailer + 24, 8);
  if (offset_size < 1 || offset_size > 8 || ref_size < 1 || ref_size > 8) return std::nullopt;
  // The offset table must start before the trailer and hold every object's entry; dividing avoids
  // overflow, so with the trailer at 100, the table at 60 and 2-byte offsets, at most 20 objects
  // pass.
  if (table >= trailer || objects > (trailer - table) / offset_size) return std::nullopt;
  auto object_at = [&](std::uint64_t ref) -> std::optional<std::size_t> {
    if (ref >= objects) return std::nullopt;
    const std::uint64_t off = big_endian(b, static_cast<std::size_t>(table + ref * offset_size), offset_size);
    // Every object must lie after the header and before the offset table.
    if (off < 8 || off >= table) return std::nullopt;
    return static_cast<std::size_t>(off);
  };
  // The count after a marker: its low nibble, or an integer object that follows when it is 0xF.
  auto count_at = [&](std::size_t off, std::size_t& body) -> std::optional<std::uint64_t> {
    const unsigned low = static_cast<unsigned char>(b[off]) & 0xF;
    body = off + 1;
    if (low != 0xF) return low;
    if (body >= table) return std::nullopt;
    const unsigned m = static_cast<unsigned char>(b[body]);
    // Only an integer marker of 1, 2, 4 or 8 bytes may carry the count; a low nibble of 3 gives 1
    // << 3 = 8 bytes.
    if ((m & 0xF0) != 0x10 || (m & 0xF) > 3) return std::nullopt;
    const std::size_t n = std::size_t{1} << (m & 0xF);
    if (body + 1 + n > table) return std::nullopt;
    const std::uint64_t c = big_endian(b, body + 1, n);
    body += 1 + n;
    return c;
  };
  for (std::uint64_t i = 0; i < objects; ++i) {
    auto off = object_at(i);
    if (!off) return std::nullopt;
    // The marker 0x14 is a 16-byte integer; other objects need no rewrite.
    if (static_cast<unsigned char>(b[*off]) != 0x14) continue;
    // The marker byte plus 16 value bytes must end before the offset table.
    if (*off + 17 > table) return std::nullopt;
    const std::uint64_t high = big_endian(b, *off + 1, 8), low = big_endian(b, *off + 9, 8);
    // The value fits when the high half is the sign extension of the low half's top bit; 2^64-5
    // has a zero high half and a low top bit of 1, so it is rewritten.
    const bool fits = (high == 0 && low >> 63 == 0) || (high == ~std::uint64_t{0} && low >> 63 == 1);
    // Data whose length, 14, is written as a following one-byte integer: 17 bytes as well.
    if (!fits) copy.replace(*off, 17, std::string("\x4F\x10\x0E", 3) + std::string(14, '\0'));
  }
  // Only after every rewrite: objects may overlap, and a rewrite may put NUL bytes into a key.
  for (std::uint64_t i = 0; i < objects; ++i) {
    auto off = object_at(i);
    if (!off) return std::nullopt;
    const unsigned marker = static_cast<unsigned char>(b[*off]);
    // A 0xD_ marker is a dictionary, whose key references come first after its count.
    if ((marker & 0xF0) != 0xD0) continue;
    std::size_t body = 0;
    auto count = count_at(*off, body);
    // All key references must end before the offset table; the division keeps count * ref_size
    // from overflowing.
    if (!count || *count > (table - body) / ref_size) return std::nullopt;
    for (std::uint64_t k = 0; k < *count; ++k) {
      auto key = object_at(big_endian(b, static_cast<std::size_t>(body + k * ref_size), ref_size));
      if (!key) return std::nullopt;
      const unsigned marker = static_cast<unsigned char>(b[*key]) & 0xF0;
      // Only ASCII (0x5_) and UTF-16 (0x6_) string keys are scanned for NUL.
      if (marker != 0x50 && marker != 0x60) continue;
      std::size_t text = 0;
      auto length = count_at(*key, text);
      // A UTF-16 unit is two bytes, and it is NUL only when both are zero.
      const std::uint64_t unit = marker == 0x60 ? 2 : 1;
      if (!length || *length > (table - text) / unit) return std::nullopt;
      const std::string_view chars = b.substr(text, static_cast<std::size_t>(*length * unit));
      for (std::size_t c = 0; c < chars.size(); c += unit) {
        if (chars[c] == 0 && (unit == 1 || chars[c + 1] == 0)) return std::nullopt;
      }
    }
  }
  return copy;
}

// A deleter that lets a unique_ptr<void> free a libplist tree through plist_free.
struct PlistFree {
  void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};

// Copies one libplist node into out and recurses into children one level deeper. A false result
// leaves out half filled, and the caller discards it.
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
      // The cast restores signed values, so -5 stored as 2^64-5 comes back as -5.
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
      // Sizing first lets each item convert in place.
      out.items.resize(n);
      for (std::uint32_t k = 0; k < n; ++k) {
        plist_t item = plist_array_get_item(node, k);
        // A missing item or a failed child fails the whole array.
        if (!item || !convert(item, out.items[k], depth + 1)) return false;
      }
      return true;
    }
    case PLIST_DICT: {
      out.kind = Kind::dict;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      // Without an iterator the dictionary is kept empty rather than refused.
      if (!it) return true;
      bool ok = true;
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        // A null value ends the walk, and any key returned with it is still freed.
        if (!value) {
          std::free(key);
          break;
        }
        PlistValue v;
        // A null key or a failed value fails the dictionary. Members keep their file order and
        // duplicate keys are kept.
        ok = key && convert(value, v, depth + 1);
        if (ok) out.members.push_back({key, std::move(v)});
        std::free(key);
        if (!ok) break;
      }
      std::free(it);
      return ok;
    }
    default:
      // Other node types become Kind::none instead of failing the parse.
      out.kind = Kind::none;
      return true;
  }
}

std::optional<PlistValue> from_libplist(plist_t root) {
  // The tree is owned before the null check, so it is freed on every path, including a failed
  // conversion.
  std::unique_ptr<void, PlistFree> owner(root);
  if (!root) return std::nullopt;
  PlistValue value;
  if (!convert(root, value, 0)) return std::nullopt;
  return value;
}

bool looks_like_xml(std::string_view bytes) {
  // A UTF-8 byte order mark is skipped before the leading whitespace.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty() && is_space(bytes.front())) bytes.remove_prefix(1);
  // A leading comment also counts as XML.
  return bytes.starts_with("<?xml") || bytes.starts_with("<!DOCTYPE") || bytes.starts_with("<plist") ||
         bytes.starts_with("<!--");
}

}  // namespace

// Accepts surrounding whitespace, an optional sign and decimal or 0x hex digits. malformed is set
// when no digits remain or a character is not a digit of the base; a well-formed value out of
// range returns nullopt with malformed false.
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
  // Requiring more than two characters keeps a bare "0x" out of base 16.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  malformed = text.empty();
  // A negative value may reach 2^63 in magnitude, one more than a positive one, so that INT64_MIN
  // is reachable.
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
    // The check is value * base + u <= limit without overflow. In decimal, 922337203685477580
    // followed by 7 fits as INT64_MAX, but followed by 8 exceeds (limit - 8) / 10 =
    // 922337203685477579.
    if (fits && value > (limit - u) / base) fits = false;
    // Digits are still checked after an overflow, so a later bad character still sets malformed.
    if (fits) value = value * base + u;
  }
  if (malformed || !fits) return std::nullopt;
  // 2^63 cannot be negated as an int64, so it maps straight to the minimum.
  if (negative) return value == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                         : -static_cast<std::int64_t>(value);
  return static_cast<std::int64_t>(value);
}

// A linear search that returns the first member with the key; it returns nullptr on anything but a
// dictionary.
const PlistValue* PlistValue::find(std::string_view key) const {
  if (kind != Kind::dict) return nullptr;
  for (const auto& [k, v] : members) {
    if (k == key) return &v;
  }
  return nullptr;
}

// A value of another kind gives nullopt, just like a missing key.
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
  // libplist takes a 32-bit length, so larger inputs are refused.
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  // Binary lists begin with the "bplist" magic; anything neither binary nor XML-looking goes to
  // parse_text_plist.
  if (bytes.starts_with("bplist")) {
    auto checked = binary_checked(bytes);
    if (!checked) return std::nullopt;
    plist_t root = nullptr;
    plist_from_bin(checked->data(), static_cast<std::uint32_t>(checked->size()), &root);
    return from_libplist(root);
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
  // c_str would end the path at an embedded NUL, so such a path is refused.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  // O_NONBLOCK keeps the open from waiting on a FIFO, which fstat then rejects as not regular.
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
    // A read cut short by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got > cap) return std::nullopt;
    // The buffer grows but never past cap + 1. With a cap of 100 and a file of 10, it grows 11,
    // 22, 44, 88, 101, and reaching 101 bytes refuses the file.
    if (got == out.size()) out.resize(std::min(cap + 1, out.size() * 2));
  }
  // A file that shrank while being read yields just the bytes that were read.
  out.resize(got);
  return out;
}

}  // namespace zelvo
