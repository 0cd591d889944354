// macOS only: the reach through folders opened without following a link, the entry held with
// O_SYMLINK so a link is held itself. The Finder makes the move, so no check follows it here.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/may_block.hpp"
#include "base/os_error.hpp"
#include "base/paths.hpp"
#include "base/race_seam.hpp"
#include "platform/removal/held_item.hpp"
#include "platform/removal/trash_places.hpp"

namespace zelvo {
namespace {

constexpr int kPass = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// For event notification only: needs no right to read the entry, and O_SYMLINK holds a link itself.
constexpr int kEntry = O_EVTONLY | O_SYMLINK | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

// True only when an entry was recorded at the reach and its mode, taken without following a link,
// is a symbolic link; an item whose name was missing is never one.
bool HeldItem::is_link() const { return entry_ && S_ISLNK(entry_->mode); }

// Resolves the path, then opens each folder above the item from the root one piece at a time
// without following a link, so the folder held is the one the path named then; the entry's device,
// inode and mode are recorded for still_the_same.
Removal<HeldItem> reach_item(std::string_view path) {
  ZELVO_MAY_BLOCK();
  auto target = trash_target(path);
  if (!target) return target.failure();
  if (in_a_trash(*target, home_trash_folder())) return refusal(Refused::in_trash, "it is already in the Trash");

  HeldItem item;
  item.path_ = std::move(*target);
  // The target is absolute and never the root, so a slash is found; for "/a/b" cut is 2 and the
  // name starts at 3.
  const std::size_t cut = item.path_.find_last_of('/');
  item.name_at_ = cut + 1;
  UniqueFd at(::open("/", kPass));
  if (!at) return refusal(Refused::io, "the root folder cannot be opened: " + os_error_text(errno));
  std::string so_far;
  std::string piece_bytes;
  Refusal broken;
  for_each_component(std::string_view(item.path_).substr(0, cut), [&](std::string_view piece) {
    // After the first failure `at` is empty, so later pieces are skipped and `broken` keeps that
    // first reason.
    if (!at) return;
    piece_bytes.assign(piece);
    so_far.append("/").append(piece);
    race_seam::reached(race_seam::At::kReachFolder, so_far);
    UniqueFd next(::openat(at.get(), piece_bytes.c_str(), kPass));
    if (!next) {
      const int err = errno;
      // A piece that is now a link or no folder fails with ELOOP or ENOTDIR, read as the path
      // changing during the walk rather than as a system failure.
      broken = err == ENOENT ? refusal(Refused::absent, "the folder that holds the item cannot be reached: " + os_error_text(err))
               : err == ENOTDIR || err == ELOOP
                   ? refusal(Refused::changed, "the folder that holds the item changed while it was reached")
                   : refusal(Refused::io, "the folder that holds the item cannot be reached: " + os_error_text(err));
    }
    at = std::move(next);
  });
  if (!at) return broken;
  const std::string name_bytes(item.name());
  UniqueFd entry(::openat(at.get(), name_bytes.c_str(), kEntry));
  struct stat st;
  if (entry && ::fstat(entry.get(), &st) == 0) {
    item.entry_ = EntryId{st.st_dev, st.st_ino, st.st_mode};
    item.entry_fd_ = std::move(entry);
  } else if (errno != ENOENT) {
    return refusal(Refused::io, "the item cannot be read: " + os_error_text(errno));
  }
  item.mount_ = static_cast<std::uint64_t>(st.st_dev);
  item.top_.reset(::dup(at.get()));
  item.top_path_ = "/";
  item.folder_ = std::move(at);
  return item;
}

// Compares the name's current device, inode and mode in the held folder with those recorded;
// another file renamed over the name carries another inode, so it is refused as changed.
Removal<Done> still_the_same(const HeldItem& item) {
  if (!item.exists()) return refusal(Refused::absent, "the item does not exist");
  struct stat st;
  const std::string name_bytes(item.name());
  if (::fstatat(item.folder(), name_bytes.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? refusal(Refused::absent, "the item does not exist")
                           : refusal(Refused::io, "the item cannot be read: " + os_error_text(errno));
  }
  if (!(EntryId{st.st_dev, st.st_ino, st.st_mode} == *item.entry())) {
    return refusal(Refused::changed, "the item changed since it was checked");
  }
  return Done{};
}

}  // namespace zelvo
