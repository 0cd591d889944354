#include "platform/held_item.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/os_error.hpp"
#include "base/paths.hpp"
#include "base/race_seam.hpp"
#include "platform/listing.hpp"
#include "platform/mount_table.hpp"
#include "platform/trash_places.hpp"

namespace zelvo {
namespace {

bool is_root(std::string_view path) { return path.find_first_not_of('/') == std::string_view::npos; }

// The path read as text alone, without asking the file system: "." pieces dropped and each ".."
// taking back the piece before it. True when nothing is left, as for "/a/.." whatever "/a" is.
bool names_root_as_written(std::string_view absolute) {
  size_t depth = 0;
  for_each_component(absolute, [&](std::string_view piece) {
    if (piece != "..") {
      ++depth;
    } else if (depth > 0) {
      --depth;
    }
  });
  return depth == 0;
}

}  // namespace

// trash_target, with the error number when a folder on the way could not be resolved.
static Result<std::string> resolve_target(std::string_view path, int& resolve_err) {
  resolve_err = 0;
  if (path.empty()) return trash_failure("the path is empty");
  // The system would read the path only up to the NUL and act on another item.
  if (path.find('\0') != std::string_view::npos) return trash_failure("the path contains a NUL character");

  std::string absolute;
  if (path.front() == '/') {
    absolute = path;
  } else {
    std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
    if (!cwd) return trash_failure("the current folder cannot be determined: " + os_error_text(errno));
    absolute = join_path(cwd.get(), path);
  }

  // Trailing separators and "." pieces name the same item: "/a/./" is "/a", "/." and "//" are "/".
  for (;;) {
    if (absolute.size() > 1 && absolute.back() == '/') {
      absolute.pop_back();
    } else if (absolute.size() >= 2 && absolute.ends_with("/.")) {
      absolute.resize(absolute.size() - 1);
    } else {
      break;
    }
  }
  // Either reading of the path, as written or as the system resolves it, that comes to the root
  // refuses the move.
  if (names_root_as_written(absolute)) return trash_failure("the root folder is never moved");

  size_t cut = absolute.find_last_of('/');
  std::string name = absolute.substr(cut + 1);
  if (name == "..") {
    // "/a/b/.." is the folder "/a/b" leads up to, which may be the root itself.
    auto self = canonical_path(absolute);
    if (!self && self.error() == os_error_text(ENOENT)) resolve_err = ENOENT;
    if (!self) return trash_failure("the item cannot be resolved: " + self.error());
    if (is_root(*self)) return trash_failure("the root folder is never moved");
    return *self;
  }
  std::string parent = absolute.substr(0, cut);
  if (parent.empty()) parent = "/";
  auto folder = canonical_path(parent);
  if (!folder && folder.error() == os_error_text(ENOENT)) resolve_err = ENOENT;
  if (!folder) return trash_failure("the folder that holds the item cannot be resolved: " + folder.error());
  return join_path(*folder, name);
}

Result<std::string> trash_target(std::string_view path) {
  int err = 0;
  return resolve_target(path, err);
}

bool HeldItem::is_link() const { return entry_ && S_ISLNK(entry_->mode); }

Reach reach_or_absent(std::string_view path) {
  int resolve_err = 0;
  auto target = resolve_target(path, resolve_err);
  if (!target) return Reach{Error{target.error()}, resolve_err == ENOENT};
  // Refused on the resolved text, before any Trash is opened: opening one makes its folders when
  // they are missing, so a refused item would leave a Trash made for nothing; and an item moved
  // again from inside a Trash would get a second record there, or a Trash be moved into itself.
  if (in_a_trash(*target, home_trash_folder())) return Reach{trash_failure("it is already in the Trash")};

  HeldItem item;
  item.path_ = std::move(*target);
  const std::size_t cut = item.path_.find_last_of('/');
  item.name_at_ = cut + 1;
  const std::string_view parent = std::string_view(item.path_).substr(0, cut);

  UniqueFd at(::open("/", no_follow::kPass));
  if (!at) return Reach{trash_failure("the root folder cannot be opened: " + os_error_text(errno))};
  std::uint64_t mount = mount_id(at.get());
  UniqueFd top(::fcntl(at.get(), F_DUPFD_CLOEXEC, 0));
  std::string top_path = "/";
  std::string so_far;
  std::string piece_bytes;
  Error broken{""};
  bool absent = false;
  for_each_component(parent, [&](std::string_view piece) {
    if (!at) return;
    piece_bytes.assign(piece);
    so_far.append("/").append(piece);
    race_seam::reached(race_seam::At::kReachFolder, so_far);
    UniqueFd next(::openat(at.get(), piece_bytes.c_str(), no_follow::kPass));
    if (!next) {
      const int err = errno;
      absent = err == ENOENT;
      broken = err == ENOTDIR || err == ELOOP
                   ? trash_failure("the folder that holds the item changed while it was reached")
                   : trash_failure("the folder that holds the item cannot be reached: " + os_error_text(err));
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
  if (!at) return Reach{std::move(broken), absent};
  if (!top) return Reach{trash_failure("the folder that holds the item cannot be reached: " + os_error_text(errno))};

  const std::string name_bytes(item.name());
  UniqueFd entry(::openat(at.get(), name_bytes.c_str(), no_follow::kEntry));
  EntryMeta st;
  if (entry && read_entry(entry.get(), "", st)) {
    item.entry_ = EntryId{st.device, st.inode, st.mode, st.has_birth, st.birth_sec, st.birth_nsec};
    item.entry_fd_ = std::move(entry);
  } else if (errno != ENOENT) {
    return Reach{trash_failure("the item cannot be read: " + os_error_text(errno))};
  }
  item.folder_ = std::move(at);
  item.top_ = std::move(top);
  item.top_path_ = std::move(top_path);
  item.mount_ = mount;
  if (item.exists() && S_ISDIR(item.entry_->mode)) {
    if (auto none = holds_no_mount(item); !none) return Reach{Error{none.error()}};
  }
  return Reach{std::move(item)};
}

Result<HeldItem> reach_item(std::string_view path) { return std::move(reach_or_absent(path).item); }

Result<Done> still_the_same(const HeldItem& item) {
  if (!item.exists()) return trash_failure("the item does not exist");
  struct stat st;
  const std::string name_bytes(item.name());
  if (::fstatat(item.folder(), name_bytes.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? trash_failure("the item does not exist") : trash_failure("the item cannot be read: " + os_error_text(errno));
  }
  // The held entry as it is numbered now: where folders are numbered by their path, the number
  // follows the entry's place, and a look-alike put in its place is numbered differently.
  struct stat held;
  if (::fstat(item.entry_fd(), &held) != 0) return trash_failure("the item cannot be read: " + os_error_text(errno));
  if (!(EntryId{st.st_dev, st.st_ino, st.st_mode} == EntryId{held.st_dev, held.st_ino, held.st_mode}) ||
      (st.st_mode & S_IFMT) != (item.entry()->mode & S_IFMT)) {
    return trash_failure("the item changed since it was checked");
  }
  return Done{};
}

bool same_entry_now(int a, int b) {
  struct stat sa, sb;
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Result<Done> still_where_reached(const HeldItem& item) {
  const std::string_view parent = std::string_view(item.path()).substr(0, item.path().size() - item.name().size());
  UniqueFd at(::open("/", no_follow::kPass));
  if (!at) return trash_failure("the root folder cannot be opened: " + os_error_text(errno));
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
  if (moved) return trash_failure("the item moved since it was checked");
  if (!at) return trash_failure("the folder that holds the item cannot be reached: " + os_error_text(err));
  return Done{};
}

Result<Done> holds_no_mount(const HeldItem& item) {
  if (item.entry_fd() < 0) return Done{};
  const std::uint64_t own = mount_id(item.entry_fd());
  if (own != item.mount()) return trash_failure("the item is in use as a mount point");
  // Only a folder can hold another mount below it.
  if (!S_ISDIR(item.entry()->mode)) return Done{};
  const bool by_path_only = (own >> 63) != 0;
  auto point = current_mount_inside(item.path(), own, by_path_only);
  if (!point) return trash_failure(point.error());
  if (*point) return trash_failure("it holds the mounted file system at " + **point + "; unmount it first");
  return Done{};
}

std::uint64_t mount_id(int fd) {
#ifdef STATX_MNT_ID
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID)) {
    return sx.stx_mnt_id;
  }
#endif
  // Without mount ids a device number stands for the mount; a bind mount then shows as a failed
  // move across file systems, never as a wrong one.
  struct stat st;
  if (::fstat(fd, &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_dev) | (std::uint64_t{1} << 63);
}

}  // namespace zelvo
