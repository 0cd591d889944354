#pragma once
// An item a removal acts on, reached once: every folder of its path is opened in turn from the root
// without following a link, and the folder that holds the item stays open. Every check, the
// measurement and the move then act through that folder, so a path changed afterwards (a folder
// renamed, a link put in its place) cannot redirect any of them. Trashing and the uninstall both
// reach their items so.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/fd.hpp"
#include "platform/removal/refusal.hpp"
#include "platform/removal/resolve.hpp"

namespace zelvo {

// What identifies one file system entry while it is held.
struct EntryId {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;  // of the entry itself, never of what a link points to
  // Where the file system keeps one: tells apart an entry put in the place of another where the
  // numbers follow the path.
  bool has_birth = false;
  std::int64_t birth_sec = 0;
  std::uint32_t birth_nsec = 0;
  bool operator==(const EntryId& o) const { return device == o.device && inode == o.inode; }
};

// How an entry looked when it was reached: what tells it apart on a file system whose numbers
// name places rather than entries (libfuse2 without use_ino gives each name a number of its own).
struct EntryLook {
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint32_t uid = 0;
  bool operator==(const EntryLook&) const = default;
};

// The item a removal acts on, with the folder that holds it kept open.
class HeldItem {
 public:
  // The parent as the system resolved it, then the final name unresolved.
  const std::string& path() const { return path_; }
  std::string_view name() const { return std::string_view(path_).substr(name_at_); }
  int folder() const { return folder_.get(); }
  // None when the folder was reached but holds no entry of that name.
  const std::optional<EntryId>& entry() const { return entry_; }
  const EntryLook& look() const { return look_; }
  bool exists() const { return entry_.has_value(); }
  bool is_link() const;
  // The entry itself, held without opening it: what a removal measures is reached through it,
  // and while it is held no other entry can take its inode number. -1 when there is none.
  int entry_fd() const { return entry_fd_.get(); }

  // The folder, the topmost folder of the same mount above it (the Trash of another file system
  // lives there) and its path.
  int top_folder() const { return top_.get(); }
  const std::string& top_path() const { return top_path_; }
  std::uint64_t mount() const { return mount_; }

 private:
  friend Removal<HeldItem> reach_item(std::string_view path);
  std::string path_;
  std::size_t name_at_ = 0;
  UniqueFd folder_;
  UniqueFd top_;
  std::string top_path_;
  std::uint64_t mount_ = 0;
  std::optional<EntryId> entry_;
  EntryLook look_;
  UniqueFd entry_fd_;
};

// The look of an entry from its metadata.
template <class Stat>
EntryLook look_of(const Stat& st) {
  return {static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec),
          static_cast<std::uint32_t>(st.st_uid)};
}

// Reaches the item: its path resolved as trash_target does, then every folder of that resolved
// parent opened from the root without following a link (a folder swapped for a link meanwhile
// fails the reach). Refused for the root, for a parent that cannot be reached (`absent` when it
// or a folder above it does not exist), for anything inside a Trash, and for a folder that is or
// holds a mount point. An absent entry in a folder that was reached is no refusal here: callers
// decide (see HeldItem::exists). Blocks (one open per folder of the path, and the mount table
// when it changed); runs on the blocking pool.
Removal<HeldItem> reach_item(std::string_view path);

// The entry in the held folder is still the one that was reached, compared with what the held
// entry is now (so a file system that numbers entries by their path compares alike); `absent`
// when the name holds nothing now, `changed` when it holds another entry. Blocks for one stat of
// each; any thread but the main one.
Removal<Done> still_the_same(const HeldItem& item);

}  // namespace zelvo
