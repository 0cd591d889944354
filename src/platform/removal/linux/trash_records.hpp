#pragma once
// Linux only. The folders of a freedesktop Trash, found or made for an item, and the restore
// records written into them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fd.hpp"
#include "platform/removal/held_item.hpp"

namespace zelvo {

// A folder made for a move, named in the folder that holds it (AT_FDCWD: `name` is absolute).
struct MadeFolder {
  UniqueFd parent;
  std::string name;
};

// One Trash: its two folders, and how a restore record names the item's original place.
struct TrashFolders {
  UniqueFd files;
  UniqueFd info;
  std::string record_base;  // "" for absolute paths, else the mount's top folder they are relative to
  std::string files_path;   // files/, resolved, as the mount table names what lies in it
  std::vector<MadeFolder> made;  // the folders made to have this Trash, in the order made
};

// Takes back the folders made for a move that was refused, newest first: a refusal leaves no Trash
// made for nothing. A folder that holds anything by now stays. Blocks; runs on the blocking pool.
void unmake(TrashFolders& trash);

// The mount of the home Trash, or of the nearest folder above it that exists yet. Blocks for a
// few stats.
std::optional<std::uint64_t> home_trash_mount();

// The home Trash, made as a file manager makes it when missing (`cannot_make` says why not).
// Blocks; runs on the blocking pool.
Removal<TrashFolders> home_trash();

// The Trash of the mount an item lies on: a shared, sticky ".Trash" holding one folder per user,
// else ".Trash-<uid>", both in the mount's top folder. When neither can be used, both reasons.
// Blocks; runs on the blocking pool.
Removal<TrashFolders> mount_trash(const HeldItem& item);

// The path a restore record carries: absolute for the home Trash, relative to the mount's top
// folder for a mount's own Trash. Pure.
std::string recorded_path(const HeldItem& item, const std::string& base);

// Writes the whole record `record` as `record_name` in `info`, claiming that name exclusively,
// and hands it to the disk before the item moves. 0 when it is in place, else the error number,
// with `taken` telling that the name belongs to another record. Blocks; runs on the blocking pool.
int write_record(int info, const std::string& record_name, std::string_view record, bool& taken);

// Whether the Trash shows `entry` as taken, by a record or by what files/ holds, as a cheap look
// before a name is claimed (the claim itself stays exclusive). Blocks for two stats.
bool entry_looks_taken(const TrashFolders& trash, const std::string& entry);

// A random number from the system's randomness (the clock's where it has none).
std::uint32_t random_number();

// A name part no other process shares, whatever pid namespace it runs in: random bytes as hex.
std::string unique_suffix();

// The path under which the system reaches an open descriptor, for linking it by itself.
std::string by_descriptor(int fd);

}  // namespace zelvo
