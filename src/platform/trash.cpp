// What both backends share: the item a move acts on, as text and reached through held folders.
#include "platform/trash.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/os_error.hpp"
#include "base/paths.hpp"

namespace zelvo {
namespace {

Error fail(std::string_view what) { return Error{std::string(kTrashLeadIn) + std::string(what)}; }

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

// A folder on the way is only passed through: search permission is all it needs.
#ifdef O_PATH
constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kPassFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

Result<std::string> trash_target(std::string_view path) {
  if (path.empty()) return fail("the path is empty");
  // The system would read the path only up to the NUL and act on another item.
  if (path.find('\0') != std::string_view::npos) return fail("the path contains a NUL character");

  std::string absolute;
  if (path.front() == '/') {
    absolute = path;
  } else {
    std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
    if (!cwd) return fail("the current folder cannot be determined: " + os_error_text(errno));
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
  if (names_root_as_written(absolute)) return fail("the root folder is never moved");

  size_t cut = absolute.find_last_of('/');
  std::string name = absolute.substr(cut + 1);
  if (name == "..") {
    // "/a/b/.." is the folder "/a/b" leads up to, which may be the root itself.
    auto self = canonical_path(absolute);
    if (!self) return fail("the item cannot be resolved: " + self.error());
    if (is_root(*self)) return fail("the root folder is never moved");
    return *self;
  }
  std::string parent = absolute.substr(0, cut);
  if (parent.empty()) parent = "/";
  auto folder = canonical_path(parent);
  if (!folder) return fail("the folder that holds the item cannot be resolved: " + folder.error());
  return join_path(*folder, name);
}

bool HeldItem::is_link() const { return entry_ && S_ISLNK(entry_->mode); }

bool in_a_trash(std::string_view resolved, std::string_view home_trash) {
  if (!home_trash.empty() && at_or_inside(resolved, home_trash)) return true;
  bool found = false;
  std::string_view previous;
  for_each_component(resolved, [&](std::string_view piece) {
    if (piece == ".Trashes" || (piece.starts_with(".Trash-") && all_digits(piece.substr(7))) ||
        (previous == ".Trash" && all_digits(piece))) {
      found = true;
    }
    previous = piece;
  });
  return found;
}

Result<HeldItem> reach_item(std::string_view path) {
  auto target = trash_target(path);
  if (!target) return Error{target.error()};
  if (in_a_trash(*target, home_trash_folder())) return fail("it is already in the Trash");

  HeldItem item;
  item.path_ = std::move(*target);
  const std::size_t cut = item.path_.find_last_of('/');
  item.name_at_ = cut + 1;
  const std::string_view parent = std::string_view(item.path_).substr(0, cut);

  UniqueFd at(::open("/", kPassFlags));
  if (!at) return fail("the root folder cannot be opened: " + os_error_text(errno));
  std::uint64_t mount = mount_id(at.get());
  UniqueFd top(::fcntl(at.get(), F_DUPFD_CLOEXEC, 0));
  std::string top_path = "/";
  std::string so_far;
  std::string piece_bytes;
  Error broken{""};
  for_each_component(parent, [&](std::string_view piece) {
    if (!at) return;
    piece_bytes.assign(piece);
    so_far.append("/").append(piece);
    UniqueFd next(::openat(at.get(), piece_bytes.c_str(), kPassFlags));
    if (!next) {
      const int err = errno;
      broken = err == ENOTDIR || err == ELOOP
                   ? fail("the folder that holds the item changed while it was reached")
                   : fail("the folder that holds the item cannot be reached: " + os_error_text(err));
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
  if (!top) return fail("the folder that holds the item cannot be reached: " + os_error_text(errno));

  struct stat st;
  const std::string name_bytes(item.name());
  if (::fstatat(at.get(), name_bytes.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    item.entry_ = EntryId{st.st_dev, st.st_ino, st.st_mode};
  } else if (errno != ENOENT) {
    return fail("the item cannot be read: " + os_error_text(errno));
  }
  item.folder_ = std::move(at);
  item.top_ = std::move(top);
  item.top_path_ = std::move(top_path);
  item.mount_ = mount;
  return item;
}

Result<Done> still_the_same(const HeldItem& item) {
  if (!item.exists()) return fail("the item does not exist");
  struct stat st;
  const std::string name_bytes(item.name());
  if (::fstatat(item.folder(), name_bytes.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? fail("the item does not exist") : fail("the item cannot be read: " + os_error_text(errno));
  }
  if (!(EntryId{st.st_dev, st.st_ino, st.st_mode} == *item.entry())) {
    return fail("the item changed since it was checked");
  }
  return Done{};
}

Result<Done> move_to_trash(std::string_view path) {
  auto item = reach_item(path);
  if (!item) return Error{item.error()};
  return move_to_trash(*item);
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
