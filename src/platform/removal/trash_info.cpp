#include "platform/removal/trash_info.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace zelvo {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

// One folder entry holds at most this many bytes; the record's name adds ".trashinfo" and the
// attempt's suffix needs room too.
constexpr std::size_t kNameMax = 255;
constexpr std::size_t kSuffixRoom = 12;

}  // namespace

std::string trash_info_record(std::string_view original_path, std::time_t deleted) {
  std::string out = "[Trash Info]\nPath=";
  out.reserve(out.size() + original_path.size() * 3 + 40);
  for (const char ch : original_path) {
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  std::tm t{};
  ::localtime_r(&deleted, &t);
  char date[64];
  std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  out.append("\nDeletionDate=").append(date).append("\n");
  return out;
}

std::string trash_entry_name(std::string_view name, unsigned attempt) {
  const std::size_t room = kNameMax - kTrashInfoSuffix.size() - kSuffixRoom;
  if (name.size() > room) {
    std::size_t cut = room;
    // Back off over continuation bytes so a multi-byte character is never split.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  std::string out(name);
  if (attempt > 1) out.append(".").append(std::to_string(attempt));
  return out;
}

std::optional<unsigned> free_entry_number(const std::function<bool(unsigned)>& taken, unsigned after,
                                          const std::function<std::uint32_t()>& draw) {
  constexpr std::uint64_t kLast = std::numeric_limits<unsigned>::max();  // ".4294967295" fits kSuffixRoom
  constexpr unsigned kOneByOne = 4;
  constexpr unsigned kDraws = 32;
  std::uint64_t low = after;  // taken, or 0
  for (unsigned i = 0; i < kOneByOne && low < kLast; ++i) {
    if (!taken(static_cast<unsigned>(low + 1))) return static_cast<unsigned>(low + 1);
    ++low;
  }
  // Stride out until a free number: between the last taken one and it lies a first free one.
  std::uint64_t high = 0;
  for (std::uint64_t stride = 2; low < kLast; stride *= 2) {
    const std::uint64_t at = std::min(low + stride, kLast);
    if (!taken(static_cast<unsigned>(at))) {
      high = at;
      break;
    }
    low = at;
  }
  if (high != 0) {
    while (high - low > 1) {
      const std::uint64_t mid = low + (high - low) / 2;
      (taken(static_cast<unsigned>(mid)) ? low : high) = mid;
    }
    return static_cast<unsigned>(high);
  }
  // Each stride landed on a taken name: a Trash filled on purpose. Any free number will do.
  for (unsigned i = 0; i < kDraws; ++i) {
    const unsigned n = std::max<std::uint32_t>(draw(), 2);
    if (!taken(n)) return n;
  }
  return std::nullopt;
}

}  // namespace zelvo
