#pragma once
// Property lists in the three forms a bundle may carry (binary, XML, the old text form), told
// apart by their content. The binary and XML forms are read by libplist; the text form by our own
// reader. Every form ends in the same tree, so callers never learn which one they read. A UTF-8
// byte-order mark is skipped; a text with a UTF-16 mark is read as UTF-8, each unpaired surrogate
// or odd last byte becoming U+FFFD.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvo {

struct PlistMember;

struct PlistValue {
  // `none` stands for a value that was there but cannot be used as written, such as an integer
  // outside the signed 64-bit range; every lookup treats it as absent.
  enum class Kind { none, string, integer, real, boolean, date, data, array, dict };

  Kind kind = Kind::none;
  std::string bytes;  // string and data values, NUL bytes kept
  std::int64_t integer = 0;
  double real = 0;
  bool boolean = false;
  std::vector<PlistValue> items;                          // array
  std::vector<PlistMember> members;  // dict, in the order written; a key written twice keeps its first

  // The member under `key` matched exactly, or null.
  const PlistValue* find(std::string_view key) const;
  // The member's text when it is a string; none for any other type or when it is absent.
  std::optional<std::string_view> string(std::string_view key) const;
  std::optional<std::int64_t> int64(std::string_view key) const;
};

struct PlistMember {
  std::string key;
  PlistValue value;
};

// Every form's structure is checked before it is built, in time and memory bounded by its size:
// more than this many arrays and dictionaries nested in one another is refused as malformed, so
// nothing recurses without a bound, neither in reading nor in freeing.
inline constexpr int kPlistMaxDepth = 128;

// More objects than this, keys included, is refused too, each counted as often as it is reached:
// the binary form may refer to one object from many places, and libplist copies it at each, so a
// few hundred bytes could otherwise stand for 2^40 objects. Real Info.plists and battery registry
// dumps hold hundreds to a few thousand; at about 250 bytes an object in libplist's tree and ours,
// this bounds a list to some 35 MB.
inline constexpr std::size_t kPlistMaxObjects = std::size_t{1} << 17;

// An integer as the XML and text forms write it (optional sign, decimal or 0x hexadecimal):
// its value, or none with `malformed` telling a bad spelling from a value beyond 64 bits.
std::optional<std::int64_t> plist_integer(std::string_view text, bool& malformed);

// The tree of a property list in any of the three forms; none when it is malformed.
std::optional<PlistValue> parse_plist(std::string_view bytes);

// The old text form alone ({ key = value; }, ( a, b ), "strings", <hex data>), also with the
// typed scalars <*I..>, <*R..>, <*B..>, <*D..>. Exposed for its tests and fuzz target.
std::optional<PlistValue> parse_text_plist(std::string_view bytes);

}  // namespace zelvo
