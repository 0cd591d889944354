// Linux only: the reach through O_PATH descriptors, and the checks the mover makes again.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/may_block.hpp"
#include "base/os_error.hpp"
#include "base/paths.hpp"
#include "base/race_seam.hpp"
#include "platform/listing.hpp"
#include "platform/mount_table.hpp"
#include "platform/removal/linux/held_checks.hpp"
#include "platform/removal/trash_places.hpp"

namespace zelvo {

bool HeldItem::is_link() const { return entry_ && S_ISLNK(entry_->mode); }

Removal<HeldItem> reach_item(std::string_view path) {
  ZELVO_MAY_BLOCK();
  auto target = trash_target(path);
  if (!target) return target.failure();
  // Refused on the resolved text, before any Trash is opened: opening one makes its folders when
  // they are missing, so a refused item would leave a Trash made for nothing; and an item moved
  // again from inside a Trash would get a second record there, or a Trash be moved into itself.
  if (in_a_trash(*target, home_trash_folder())) return refusal(Refused::in_trash, "it is already in the Trash");

  HeldItem item;
  item.path_ = std::move(*target);
  const std::size_t cut = item.path_.find_last_of('/');
  item.name_at_ = cut + 1;
  const std::string_view parent = std::string_view(item.path_).substr(0, cut);

  UniqueFd at(::open("/", no_follow::kPass));
  if (!at) return refusal(Refused::io, "the root folder cannot be opened: " + os_error_text(errno));
  std::uint64_t mount = mount_id(at.get());
  UniqueFd top(::fcntl(at.get(), F_DUPFD_CLOEXEC, 0));
  std::string top_path = "/";
  std::string so_far;
  std::string piece_bytes;
  Refusal broken;
  for_each_component(parent, [&](std::string_view piece) {
    if (!at) return;
    piece_bytes.assign(piece);
    so_far.append("/").append(piece);
    race_seam::reached(race_seam::At::kReachFolder, so_far);
    UniqueFd next(::openat(at.get(), piece_bytes.c_str(), no_follow::kPass));
    if (!next) {
      const int err = errno;
      if (err == ENOENT) {
        broken = refusal(Refused::absent, "the folder that holds the item cannot be reached: " + os_error_text(err));
      } else if (err == ENOTDIR || err == ELOOP) {
        broken = refusal(Refused::changed, "the folder that holds the item changed while it was reached");
      } else {
        broken = refusal(Refused::io, "the folder that holds the item cannot be reached: " + os_error_text(err));
      }
      at.reset();
      return;
    }
    const std::uint64_t here = mount_id(next.get());
    if (here != mount) {
      mount = here;
      top.reset(::fcntl(next.get(), F_DUPFD_CLOEXEC, 0));
      top_path = so_far;
    }
    at = std::move(next);
  });
  if (!at) return broken;
  if (!top) return refusal(Refused::io, "the folder that holds the item cannot be reached: " + os_error_text(errno));

  const std::string name_bytes(item.name());
  UniqueFd entry(::openat(at.get(), name_bytes.c_str(), no_follow::kEntry));
  struct stat st;
  if (entry && ::fstat(entry.get(), &st) == 0) {
    item.entry_ = EntryId{st.st_dev, st.st_ino, st.st_mode};
    EntryMeta meta;
    if (read_entry(entry.get(), "", meta) && meta.has_birth) {
      item.entry_->has_birth = true;
      item.entry_->birth_sec = meta.birth_sec;
      item.entry_->birth_nsec = meta.birth_nsec;
    }
    item.look_ = look_of(st);
    item.entry_fd_ = std::move(entry);
  } else if (errno != ENOENT) {
    return refusal(Refused::io, "the item cannot be read: " + os_error_text(errno));
  }
  item.folder_ = std::move(at);
  item.top_ = std::move(top);
  item.top_path_ = std::move(top_path);
  item.mount_ = mount;
  if (item.exists() && S_ISDIR(item.entry_->mode)) {
    if (auto none = holds_no_mount(item); !none) return none.failure();
  }
  return item;
}

Removal<Done> still_the_same(const HeldItem& item) {
  if (!item.exists()) return refusal(Refused::absent, "the item does not exist");
  struct stat st;
  const std::string name_bytes(item.name());
  if (::fstatat(item.folder(), name_bytes.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? refusal(Refused::absent, "the item does not exist")
                           : refusal(Refused::io, "the item cannot be read: " + os_error_text(errno));
  }
  // The held entry as it is numbered now: where folders are numbered by their path, the number
  // follows the entry's place, and a look-alike put in its place is numbered differently.
  struct stat held;
  if (::fstat(item.entry_fd(), &held) != 0) return refusal(Refused::io, "the item cannot be read: " + os_error_text(errno));
  if (!(EntryId{st.st_dev, st.st_ino, st.st_mode} == EntryId{held.st_dev, held.st_ino, held.st_mode}) ||
      (st.st_mode & S_IFMT) != (item.entry()->mode & S_IFMT)) {
    return refusal(Refused::changed, "the item changed since it was checked");
  }
  return Done{};
}

bool same_entry_now(int a, int b) {
  struct stat sa, sb;
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Removal<Done> still_where_reached(const HeldItem& item) {
  ZELVO_MAY_BLOCK();
  const std::string_view parent = std::string_view(item.path()).substr(0, item.path().size() - item.name().size());
  UniqueFd at(::open("/", no_follow::kPass));
  if (!at) return refusal(Refused::io, "the root folder cannot be opened: " + os_error_text(errno));
  std::string piece_bytes;
  int err = 0;
  for_each_component(parent, [&](std::string_view piece) {
    if (!at) return;
    piece_bytes.assign(piece);
    UniqueFd next(::openat(at.get(), piece_bytes.c_str(), no_follow::kPass));
    if (!next) err = errno;
    at = std::move(next);
  });
  const bool moved = !at ? err == ENOENT || err == ENOTDIR || err == ELOOP : !same_entry_now(at.get(), item.folder());
  if (moved) return refusal(Refused::moved, "the item moved since it was checked");
  if (!at) return refusal(Refused::io, "the folder that holds the item cannot be reached: " + os_error_text(err));
  return Done{};
}

Removal<Done> holds_no_mount(int fd, const std::string& path, mode_t mode, std::uint64_t mount) {
  ZELVO_MAY_BLOCK();
  if (fd < 0) return Done{};
  const std::uint64_t own = mount_id(fd);
  if (own != mount) return refusal(Refused::holds_mount, "the item is in use as a mount point");
  // Only a folder can hold another mount below it.
  if (!S_ISDIR(mode)) return Done{};
  const bool by_path_only = (own >> 63) != 0;
  auto point = current_mount_inside(path, own, by_path_only);
  if (!point) return refusal(Refused::io, point.error());
  if (*point) return refusal(Refused::holds_mount, "it holds the mounted file system at " + **point + "; unmount it first");
  return Done{};
}

Removal<Done> holds_no_mount(const HeldItem& item) {
  if (!item.exists()) return Done{};
  return holds_no_mount(item.entry_fd(), item.path(), item.entry()->mode, item.mount());
}

std::uint64_t mount_id(int fd) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID)) {
    return sx.stx_mnt_id;
  }
  // Without mount ids a device number stands for the mount; a bind mount then shows as a failed
  // move across file systems, never as a wrong one.
  struct stat st;
  if (::fstat(fd, &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_dev) | (std::uint64_t{1} << 63);
}

}  // namespace zelvo
