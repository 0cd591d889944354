#include "formats/plist.hpp"

#include <plist/plist.h>

#include <cstdlib>
#include <deque>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

#include "base/hex.hpp"
#include "base/text.hpp"
#include "formats/plist_forms.hpp"

namespace zelvo {
namespace {

using Kind = PlistValue::Kind;
using plist_detail::binary_checked;
using plist_detail::is_space;
using plist_detail::xml_checked;

struct PlistFree {
  void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};

// The keys of an XML list, which libplist read as their indexes here; null for a binary list,
// whose keys libplist read as written.
using KeyTable = std::deque<std::string>*;

bool convert(plist_t node, PlistValue& out, int depth, KeyTable keys);

// An array's items, each converted below `depth`.
bool convert_array(plist_t node, PlistValue& out, int depth, KeyTable keys) {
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
    ok = item && convert(item, out.items[k], depth + 1, keys);
  }
  std::free(it);
  return ok;
}

// The text of the key written as `index`, taken from the table; none when it names no entry.
std::optional<std::string> key_of_index(std::string_view index, KeyTable keys) {
  if (index.empty() || index.size() > 9 || (index.size() > 1 && index[0] == '0')) return std::nullopt;
  std::size_t k = 0;
  for (char c : index) {
    if (c < '0' || c > '9') return std::nullopt;
    k = k * 10 + static_cast<std::size_t>(c - '0');
  }
  if (k >= keys->size()) return std::nullopt;
  return std::move((*keys)[k]);
}

// A dictionary's members, each converted below `depth`; a repeated key keeps its first value.
bool convert_dict(plist_t node, PlistValue& out, int depth, KeyTable keys) {
  out.kind = Kind::dict;
  plist_dict_iter it = nullptr;
  plist_dict_new_iter(node, &it);
  if (!it) return true;
  bool ok = true;
  // libplist keeps every member of a binary dictionary. The keys seen are views of the members'
  // own keys, which stay in place: the members never outgrow what is reserved here.
  const std::uint32_t n = plist_dict_get_size(node);
  out.members.reserve(n);
  // An XML list's repeated keys were left out before libplist saw it.
  std::unordered_set<std::string_view> seen;
  if (!keys) seen.reserve(n);
  while (out.members.size() < n) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(node, it, &key, &value);
    if (!value || !key) {
      ok = !value;
      std::free(key);
      break;
    }
    if (!keys && seen.contains(key)) {
      std::free(key);
      continue;
    }
    std::optional<std::string> text = keys ? key_of_index(key, keys) : std::string(key);
    std::free(key);
    if (!text) {
      ok = false;
      break;
    }
    PlistMember& m = out.members.emplace_back(PlistMember{std::move(*text), {}});
    if (!keys) seen.insert(m.key);
    ok = convert(value, m.value, depth + 1, keys);
    if (!ok) break;
  }
  std::free(it);
  return ok;
}

bool convert(plist_t node, PlistValue& out, int depth, KeyTable keys) {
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
    case PLIST_ARRAY:
      return convert_array(node, out, depth, keys);
    case PLIST_DICT:
      return convert_dict(node, out, depth, keys);
    default:
      out.kind = Kind::none;
      return true;
  }
}

std::optional<PlistValue> from_libplist(plist_t root, KeyTable keys = nullptr) {
  std::unique_ptr<void, PlistFree> owner(root);
  if (!root) return std::nullopt;
  PlistValue value;
  if (!convert(root, value, 0, keys)) return std::nullopt;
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
    plist_from_xml(checked->text.data(), static_cast<std::uint32_t>(checked->text.size()), &root);
    return from_libplist(root, &checked->keys);
  }
  return parse_text_plist(bytes);
}

}  // namespace zelvo
