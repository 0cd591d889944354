#pragma once
// An item a removal acts on, reached once: every folder of its path is opened in turn from the root
// without following a link, and the folder that holds the item stays open. Every check, the
// measurement and the move then act through that folder, so a path changed afterwards (a folder
// renamed, a link put in its place) cannot redirect any of them. Trashing and the uninstall both
// reach their items so.
#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/fd.hpp"
#include "base/result.hpp"

namespace zelvo {

// Every failure text of reaching, checking and moving an item starts with this.
inline constexpr std::string_view kTrashLeadIn = "Could not move to the Trash: ";
inline Error trash_failure(std::string_view what) { return Error{std::string(kTrashLeadIn) + std::string(what)}; }

// How the reach and the moves open what they pass, read and hold: never through a link.
namespace no_follow {
// A folder on the way is only passed through: search permission is all it needs.
#ifdef O_PATH
inline constexpr int kPass = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
inline constexpr int kPass = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif
inline constexpr int kFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The entry itself, held without opening it.
inline constexpr int kEntry = O_PATH | O_NOFOLLOW | O_CLOEXEC;
}  // namespace no_follow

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

// The item a removal acts on, with the folder that holds it kept open.
class HeldItem {
 public:
  // The parent as the system resolved it, then the final name unresolved.
  const std::string& path() const { return path_; }
  std::string_view name() const { return std::string_view(path_).substr(name_at_); }
  int folder() const { return folder_.get(); }
  // None when the folder was reached but holds no entry of that name.
  const std::optional<EntryId>& entry() const { return entry_; }
  bool exists() const { return entry_.has_value(); }
  bool is_link() const;
  // The entry itself, held without opening it (O_PATH): what a removal measures is reached through
  // it, and while it is held no other entry can take its inode number. -1 when there is none.
  int entry_fd() const { return entry_fd_.get(); }

  // The folder, the topmost folder of the same mount above it (the Trash of another file system
  // lives there) and its path.
  int top_folder() const { return top_.get(); }
  const std::string& top_path() const { return top_path_; }
  std::uint64_t mount() const { return mount_; }

 private:
  friend struct Reach reach_or_absent(std::string_view path);
  std::string path_;
  std::size_t name_at_ = 0;
  UniqueFd folder_;
  UniqueFd top_;
  std::string top_path_;
  std::uint64_t mount_ = 0;
  std::optional<EntryId> entry_;
  UniqueFd entry_fd_;
};

// Reaches the item: the path made absolute, trailing "/" and "." dropped, the parent resolved as
// trash_target does, then every folder of that resolved parent opened from the root without
// following a link (a folder swapped for a link meanwhile fails the reach). Fails for the root,
// for a parent that cannot be reached, for anything inside a Trash, and for a folder that is or
// holds a mount point. An absent entry is not a failure here: callers decide (see
// HeldItem::exists). Blocks (one open per folder of the path, and the mount table when it
// changed); runs on the blocking pool.
Result<HeldItem> reach_item(std::string_view path);

// Whether reaching `path` failed only because it, or a folder on its way, does not exist: the one
// failure a removal may take as "already gone".
struct Reach {
  Result<HeldItem> item;
  bool absent = false;  // the entry or a folder above it does not exist
};
// reach_item, telling "does not exist" apart. Blocks as reach_item does; runs on the blocking pool.
Reach reach_or_absent(std::string_view path);

// The item a move acts on, as text only: the path made absolute, its parent folder resolved to its
// canonical form and the final component appended unresolved; a path ending in ".." names its
// resolved self. Fails for an empty path, for anything that comes to the root folder, and when the
// parent cannot be resolved. Shared by both backends. Blocks (the parent is resolved on disk);
// runs on the blocking pool.
Result<std::string> trash_target(std::string_view path);

// For the halves: the entry in the held folder is still the one that was reached (compared with
// what the held entry is now, so a file system that numbers folders by their path compares
// alike). Blocks for one stat of each; any thread but the main one.
Result<Done> still_the_same(const HeldItem& item);
// For the halves: the item is still where it was reached. Its parent path, opened again from the
// root without following a link, leads to the held folder, so that path (checked to lie outside
// every Trash at the reach) is still the item's. Otherwise "the item moved since it was checked".
// Blocks for one open per folder of the path; runs on the blocking pool.
Result<Done> still_where_reached(const HeldItem& item);
// For the halves: the reached folder holds no mount point of another file system (from the mount
// table, never by walking into it), and is none itself; a table that cannot be read whole refuses.
// Blocks (a read of the mount table when the kernel says it changed); runs on the blocking pool.
Result<Done> holds_no_mount(const HeldItem& item);
// Which mount an open file lies on. Blocks for one stat; any thread.
std::uint64_t mount_id(int fd);
// Whether two open descriptors stand for the same entry as the file system numbers it now.
// Blocks for two stats; any thread.
bool same_entry_now(int a, int b);

}  // namespace zelvo
