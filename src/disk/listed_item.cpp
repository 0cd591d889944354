/*
 * Turns an entry's metadata into the identity a view lists beside a path, writes that identity as
 * text for the page, reads it back strictly, and checks at removal time that the reached entry is
 * still the listed one. listed_id_of folds the mode into a one-letter kind and zeroes the birth
 * fields when there is no birth time, so identity_text and operator== see only what was read.
 * parse_identity accepts only the form identity_text writes, and is_listed_entry compares a fresh
 * EntryId against its result.
 */
#include "disk/listed_item.hpp"

#include <sys/stat.h>

#include <charconv>
#include <limits>

namespace zelvo {
namespace {

// Any file type outside the seven named gives '?', which is_kind also accepts, so such an identity
// still reads back.
char kind_of(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return 'f';
    case S_IFDIR: return 'd';
    case S_IFLNK: return 'l';
    case S_IFCHR: return 'c';
    case S_IFBLK: return 'b';
    case S_IFIFO: return 'p';
    case S_IFSOCK: return 's';
    default: return '?';
  }
}

bool is_kind(char c) {
  return c == 'f' || c == 'd' || c == 'l' || c == 'c' || c == 'b' || c == 'p' || c == 's' || c == '?';
}

// Digits only, no sign, no leading zero but "0" itself, and in range of T.
template <class T>
bool read_number(std::string_view& text, T& out) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  // Leading zeros are refused, so "07" fails and each number has exactly one text, the one
  // std::to_string writes.
  if (n == 0 || (n > 1 && text[0] == '0')) return false;
  // from_chars reports out of range when the digits exceed T, for example a 21-digit device number
  // or a nanosecond field wider than 32 bits.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + n, out);
  if (ec != std::errc() || end != text.data() + n) return false;
  text.remove_prefix(n);
  return true;
}

bool take(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

ListedId listed_id_of(const EntryMeta& meta) {
  ListedId id;
  id.device = static_cast<std::uint64_t>(meta.device);
  id.inode = static_cast<std::uint64_t>(meta.inode);
  id.kind = kind_of(meta.mode);
  id.has_birth = meta.has_birth;
  id.birth_sec = meta.has_birth ? meta.birth_sec : 0;
  id.birth_nsec = meta.has_birth ? meta.birth_nsec : 0;
  return id;
}

ListedId listed_id_of(const EntryId& entry) {
  EntryMeta meta;
  meta.device = entry.device;
  meta.inode = entry.inode;
  meta.mode = entry.mode;
  meta.has_birth = entry.has_birth;
  meta.birth_sec = entry.birth_sec;
  meta.birth_nsec = entry.birth_nsec;
  return listed_id_of(meta);
}

std::string identity_text(const ListedId& id) {
  if (!id.known()) return {};
  // For device 16777220, inode 42 and a folder with no birth time this gives "16777220:42:d"; a
  // birth time of -5 s and 7 ns adds ":-5.7", nanoseconds unpadded.
  std::string out = std::to_string(id.device) + ":" + std::to_string(id.inode) + ":" + id.kind;
  if (id.has_birth) out += ":" + std::to_string(id.birth_sec) + "." + std::to_string(id.birth_nsec);
  return out;
}

std::optional<ListedId> parse_identity(std::string_view text) {
  // Longer than any identity written: two 20-digit numbers, a kind, a signed 20-digit second and
  // 9 digits of nanoseconds, with their separators.
  if (text.size() > 80) return std::nullopt;
  ListedId id;
  if (!read_number(text, id.device) || !take(text, ':') || !read_number(text, id.inode) || !take(text, ':')) {
    return std::nullopt;
  }
  if (text.empty() || !is_kind(text.front())) return std::nullopt;
  id.kind = text.front();
  text.remove_prefix(1);
  // Nothing after the kind means no birth time, so has_birth stays false.
  if (text.empty()) return id;
  if (!take(text, ':')) return std::nullopt;
  const bool negative = take(text, '-');
  std::uint64_t seconds = 0;
  if (!read_number(text, seconds) || !take(text, '.') || !read_number(text, id.birth_nsec)) return std::nullopt;
  if (!text.empty() || id.birth_nsec > 999'999'999) return std::nullopt;
  constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The magnitude is checked before negating so the cast cannot overflow, and "-0" is refused
  // since identity_text never writes it.
  if (seconds > kMost || (negative && seconds == 0)) return std::nullopt;
  id.birth_sec = negative ? -static_cast<std::int64_t>(seconds) : static_cast<std::int64_t>(seconds);
  id.has_birth = true;
  return id;
}

ListedId listed_id_at(int dir, const char* path) {
  EntryMeta meta;
  if (!read_entry(dir, path, meta)) return {};
  return listed_id_of(meta);
}

bool is_listed_entry(const EntryId& now, const ListedId& listed) {
  if (static_cast<std::uint64_t>(now.device) != listed.device || static_cast<std::uint64_t>(now.inode) != listed.inode ||
      kind_of(now.mode) != listed.kind) {
    return false;
  }
  // Without a listed birth time, device, inode and kind are enough; with one, an entry that now
  // reports none does not match.
  if (!listed.has_birth) return true;
  return now.has_birth && now.birth_sec == listed.birth_sec && now.birth_nsec == listed.birth_nsec;
}

Refusal changed_since_listed() {
  return refusal(Refused::changed, "the item changed since it was listed. Scan again to see what is there now.");
}

}  // namespace zelvo
