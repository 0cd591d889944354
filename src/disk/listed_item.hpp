#pragma once
// What the native side saw of an item when a view listed it, so that a removal acts only on that
// entry: its device, inode number and kind, and its birth time where the file system keeps one.
// It travels to the page as one text beside the item's path and comes back with it. What an
// item holds may change (a log grows, a build writes into a folder): it is still the same item.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/removal/held_item.hpp"
#include "platform/listing.hpp"

namespace zelvo {

struct ListedId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  char kind = 0;  // 'f' file, 'd' folder, 'l' link, 'c' 'b' 'p' 's' the others; 0: nothing listed
  bool has_birth = false;
  std::int64_t birth_sec = 0;
  std::uint32_t birth_nsec = 0;

  bool known() const { return kind != 0; }
  bool operator==(const ListedId&) const = default;
};

ListedId listed_id_of(const EntryMeta& meta);
// The entry a removal's reach holds, as a view lists it.
ListedId listed_id_of(const EntryId& entry);

// "device:inode:kind", then ":seconds.nanoseconds" of the birth time when there is one; empty for
// an unknown identity.
std::string identity_text(const ListedId& id);

// The page's text back, read strictly: exactly the form identity_text writes, numbers in range.
// None for anything else.
std::optional<ListedId> parse_identity(std::string_view text);

// The identity of the entry at `path` relative to `dir` (AT_FDCWD for a plain path), no link
// followed; unknown when it cannot be read. Blocks for one metadata read; any thread but the
// main one.
ListedId listed_id_at(int dir, const char* path);

// Whether the entry reached for a removal is the one listed: the same device, number and kind,
// and, when the listing saw a birth time, the same birth time.
bool is_listed_entry(const EntryId& now, const ListedId& listed);

// The one refusal of a removal whose item is no longer the entry the view listed.
Refusal changed_since_listed();

}  // namespace zelvo
