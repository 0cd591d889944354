// The freedesktop Trash, moved into by ourselves: the restore record is written and flushed
// first, then the item is renamed from the folder that holds it into the Trash of its own file
// system. Any failure takes the record back and leaves the item where it was. Nothing here copies
// or deletes an item.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <optional>

#include "base/os_error.hpp"
#include "base/paths.hpp"
#include "base/race_seam.hpp"
#include "platform/trash_mover.hpp"
#include "platform/trash_info.hpp"

namespace zelvo {
namespace {

constexpr unsigned kMaxAttempts = 10000;

// One Trash: its two folders, and how a restore record names the item's original place.
struct TrashFolders {
  UniqueFd files;
  UniqueFd info;
  std::string record_base;  // "" for absolute paths, else the mount's top folder they are relative to
};

// The home Trash where every view looks for it; empty when it has no absolute place.
std::string home_trash_path() { return home_trash_place(); }

// The mount of the home Trash, or of the nearest folder above it that exists yet.
std::optional<std::uint64_t> home_trash_mount() {
  const std::string path = home_trash_path();
  if (!path.starts_with('/')) return std::nullopt;
  for (std::optional<std::string> at = path; at; at = enclosing_folder(*at)) {
    UniqueFd fd(::open(at->c_str(), O_PATH | O_CLOEXEC));
    if (fd) return mount_id(fd.get());
    if (errno != ENOENT) return std::nullopt;
  }
  return std::nullopt;
}

// A folder of ours inside `parent`: made when missing (only the owner may enter it), never a link.
Result<UniqueFd> own_folder(int parent, const char* name) {
  UniqueFd fd(::openat(parent, name, no_follow::kFolder));
  if (!fd && errno == ENOENT) {
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return Error{os_error_text(errno)};
    fd.reset(::openat(parent, name, no_follow::kFolder));
  }
  if (!fd) {
    const int err = errno;
    // Refused for being a link, which the system's own text ("Not a directory") would not say.
    struct stat st;
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      return Error{"it is a symbolic link"};
    }
    return Error{os_error_text(err)};
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return Error{os_error_text(errno)};
  if (st.st_uid != ::getuid()) return Error{"it belongs to another user"};
  return fd;
}

// files/ and info/ of the Trash folder `trash`, shown as `shown` in failures.
Result<TrashFolders> trash_in(int trash, const std::string& shown, std::string record_base) {
  auto files = own_folder(trash, "files");
  if (!files) return Error{join_path(shown, "files") + ": " + files.error()};
  auto info = own_folder(trash, "info");
  if (!info) return Error{join_path(shown, "info") + ": " + info.error()};
  return TrashFolders{std::move(*files), std::move(*info), std::move(record_base)};
}

Result<TrashFolders> home_trash() {
  const std::string path = home_trash_path();
  // Made relative to the current folder it would land anywhere (as root, at "/").
  if (!path.starts_with('/')) return Error{"the home Trash has no absolute place (the home folder is not one)"};
  UniqueFd trash(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!trash && errno == ENOENT) {
    // The data folder and the Trash are made as a file manager would, folder by folder; the
    // first folder that could not be made says why there is no Trash (a full or read-only file
    // system, a folder of another user).
    std::string so_far;
    std::string not_made;
    for_each_component(path, [&](std::string_view piece) {
      so_far.append("/").append(piece);
      if (::mkdir(so_far.c_str(), 0700) != 0 && errno != EEXIST && not_made.empty()) {
        not_made = (so_far == path ? std::string() : so_far + ": ") + os_error_text(errno);
      }
    });
    trash.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!trash && errno == ENOENT && !not_made.empty()) {
      return Error{"the Trash folder " + path + " cannot be made: " + not_made};
    }
  }
  if (!trash) return Error{"the Trash folder " + path + " cannot be opened: " + os_error_text(errno)};
  auto folders = trash_in(trash.get(), path, "");
  if (!folders) return Error{"the Trash folder " + path + " cannot be used: " + folders.error()};
  return folders;
}

// The Trash of the mount an item lies on: a shared, sticky ".Trash" holding one folder per user,
// else ".Trash-<uid>", both in the mount's top folder. When neither can be used, both reasons.
Result<TrashFolders> mount_trash(const HeldItem& item) {
  const std::string uid = std::to_string(::getuid());
  const std::string shared_path = join_path(item.top_path(), ".Trash");
  std::string shared_why;
  UniqueFd shared(::openat(item.top_folder(), ".Trash", no_follow::kFolder));
  struct stat st;
  if (shared && ::fstat(shared.get(), &st) == 0 && (st.st_mode & S_ISVTX)) {
    const std::string mine_path = join_path(shared_path, uid);
    auto mine = own_folder(shared.get(), uid.c_str());
    if (mine) {
      auto folders = trash_in(mine->get(), mine_path, item.top_path());
      if (folders) return folders;
      shared_why = folders.error();
    } else {
      shared_why = mine_path + ": " + mine.error();
    }
  } else if (shared) {
    shared_why = shared_path + " is not sticky";
  } else if (errno != ENOENT) {
    const int err = errno;
    shared_why = ::fstatat(item.top_folder(), ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)
                     ? shared_path + " is a symbolic link"
                     : shared_path + ": " + os_error_text(err);
  }
  const auto with_shared = [&](std::string text) {
    if (!shared_why.empty()) text += "; the shared Trash was refused too: " + shared_why;
    return Error{std::move(text)};
  };
  const std::string name = ".Trash-" + uid;
  const std::string own_path = join_path(item.top_path(), name);
  auto mine = own_folder(item.top_folder(), name.c_str());
  if (!mine) {
    return with_shared("no Trash folder can be made on the file system that holds the item (" + own_path +
                       "): " + mine.error());
  }
  auto folders = trash_in(mine->get(), own_path, item.top_path());
  if (!folders) return with_shared("the Trash folder " + own_path + " cannot be used: " + folders.error());
  return folders;
}

// The path a restore record carries: absolute for the home Trash, relative to the mount's top
// folder for a mount's own Trash.
std::string recorded_path(const HeldItem& item, const std::string& base) {
  if (base.empty()) return item.path();
  if (base == "/") return item.path().substr(1);
  return item.path().substr(base.size() + 1);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The path under which the system reaches an open descriptor, for linking it by itself.
std::string by_descriptor(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Writes the whole record and hands it to the disk before the item moves: once its writeback has
// started, the file system's ordering keeps it ahead of the rename that follows (waiting for it
// with fsync would cost a disk round trip per item). The record is written unnamed (or, where the
// file system has no unnamed files, under a name no Trash reader takes for a record) and linked
// into place once whole; the link fails when the name is taken, which keeps the claim on it
// exclusive. So a record is whole or absent, even when the process is killed midway. 0 when it is
// in place, else the error number, with `taken` telling that the name belongs to another record.
int write_record(int info, const std::string& record_name, std::string_view record, bool& taken) {
  taken = false;
  static std::atomic<unsigned> temps{0};
  UniqueFd fd(::openat(info, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  std::string temp;
  for (;;) {
    if (!fd) {
      if (temp.empty() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
      temp = ".record-" + std::to_string(::getpid()) + "-" + std::to_string(temps.fetch_add(1)) + ".part";
      ::unlinkat(info, temp.c_str(), 0);  // left by a process of this number that was killed
      fd.reset(::openat(info, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (!fd) return errno;
    }
    race_seam::reached(race_seam::At::kWritingRecord, record_name);
    int err = 0;
    if (!write_all(fd.get(), record) || ::sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE) != 0) err = errno;
    if (err == 0 && temp.empty()) {
      if (::linkat(AT_FDCWD, by_descriptor(fd.get()).c_str(), info, record_name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        err = errno;
        // Without /proc an unnamed file cannot be linked: written again under a temporary name.
        if (err == ENOENT) {
          fd.reset();
          errno = EOPNOTSUPP;
          continue;
        }
      }
      if (::close(fd.release()) != 0 && err == 0 && errno != EINTR) {
        err = errno;
        ::unlinkat(info, record_name.c_str(), 0);
      }
    } else if (err == 0) {
      if (::close(fd.release()) != 0 && errno != EINTR) err = errno;
      if (err == 0 && ::linkat(info, temp.c_str(), info, record_name.c_str(), 0) != 0) err = errno;
    }
    if (!temp.empty()) ::unlinkat(info, temp.c_str(), 0);
    taken = err == EEXIST;
    return err;
  }
}

std::string rename_failure(int err) {
  switch (err) {
    case ENOENT:
      return "the item does not exist";
    case EXDEV:
      return "the item is on another file system than its Trash";
    case EINVAL:
      return "the item holds the Trash itself";
    case EBUSY:
      return "the item is in use as a mount point";
    default:
      return os_error_text(err);
  }
}

enum class Outcome { kMoved, kCrossesMounts, kFailed };

int rename_no_replace(int from, const char* from_name, int to, const char* to_name) {
  return ::renameat2(from, from_name, to, to_name, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// What came of a move that may not replace anything.
// Another entry took the old name while the item was being linked away from it.
constexpr int kSwapped = -1;

struct Placed {
  int err = 0;              // 0 when moved; EEXIST when the name is taken; kSwapped
  bool no_safe_way = false;  // the file system has neither the no-replace rename nor links
};

// Moves `from_name` of `from` to `to_name` of `to`, never over what `to` holds there. Where the
// file system has no no-replace rename (libfuse2 file systems, NFS, 9p answer EINVAL): what is
// not a folder is linked under the new name (a link never replaces) and its old name unlinked
// once it is seen to be the same entry; a folder is renamed onto an empty folder made for it just
// now (making a folder is exclusive, and a rename onto a folder that is no longer empty fails).
// `held` is the entry as held (O_PATH), linked by itself, or -1 to link what the name holds.
Placed move_without_replacing(int from, const std::string& from_name, int to, const std::string& to_name, int held,
                              bool folder) {
  const int err = rename_no_replace(from, from_name.c_str(), to, to_name.c_str());
  if (err != EINVAL) return {err};
  // EINVAL is also a folder moved into itself: the rename below says so again.
  if (folder) {
    if (::mkdirat(to, to_name.c_str(), 0700) != 0) return {errno};
    if (::renameat(from, from_name.c_str(), to, to_name.c_str()) == 0) return {0};
    const int why = errno;
    ::unlinkat(to, to_name.c_str(), AT_REMOVEDIR);  // only while it is still empty, as made
    return {why == ENOTEMPTY ? EEXIST : why};
  }
  // The held entry by itself where /proc lets it be linked so; else what the name holds, which
  // the comparison below checks.
  bool linked = held >= 0 && ::linkat(AT_FDCWD, by_descriptor(held).c_str(), to, to_name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  if (!linked && (held < 0 || errno == ENOENT)) linked = ::linkat(from, from_name.c_str(), to, to_name.c_str(), 0) == 0;
  if (!linked) {
    const int why = errno;
    if (why == EEXIST || why == EXDEV || why == ENOENT || why == ENOSPC || why == EROFS || why == EDQUOT) return {why};
    return {why, true};
  }
  struct stat old_name, new_name;
  const bool same = ::fstatat(from, from_name.c_str(), &old_name, AT_SYMLINK_NOFOLLOW) == 0 &&
                    ::fstatat(to, to_name.c_str(), &new_name, AT_SYMLINK_NOFOLLOW) == 0 &&
                    old_name.st_dev == new_name.st_dev && old_name.st_ino == new_name.st_ino;
  if (same && ::unlinkat(from, from_name.c_str(), 0) == 0) return {0};
  const int why = same ? errno : kSwapped;
  // The new name goes again only while another name still holds the entry: nothing is lost.
  if (::fstatat(to, to_name.c_str(), &new_name, AT_SYMLINK_NOFOLLOW) == 0 && new_name.st_nlink > 1) {
    ::unlinkat(to, to_name.c_str(), 0);
    return {why};
  }
  return {0};
}

// The entry `entry` of files/ arrived in place of the reached item, which is not what was checked:
// it goes back under its old name if that is free, its record with it; otherwise it stays, with
// the record that tells where it came from, so it can be put back from the Trash.
void put_back(const HeldItem& item, const TrashFolders& trash, const std::string& entry,
              const std::string& record_name) {
  const std::string name(item.name());
  struct stat st;
  if (::fstatat(trash.files.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (move_without_replacing(trash.files.get(), entry, item.folder(), name, -1, S_ISDIR(st.st_mode)).err == 0) {
    ::unlinkat(trash.info.get(), record_name.c_str(), 0);
  }
}

// What arrived is the entry that was reached: compared with the held entry as the file system
// numbers it now, so a folder whose number follows its path is still recognised once moved; or,
// where the held entry can no longer be asked (a FUSE file system forgets a file once its old
// name is unlinked), with its number when it was reached, which the held entry kept its own.
bool arrived_as_reached(const HeldItem& item, const TrashFolders& trash, const std::string& entry) {
  struct stat st;
  if (::fstatat(trash.files.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      (st.st_mode & S_IFMT) != (item.entry()->mode & S_IFMT)) {
    return false;
  }
  struct stat held;
  if (::fstat(item.entry_fd(), &held) == 0) return held.st_dev == st.st_dev && held.st_ino == st.st_ino;
  return EntryId{st.st_dev, st.st_ino, st.st_mode} == *item.entry();
}

Outcome move_into(const HeldItem& item, const TrashFolders& trash, std::string& why) {
  const std::string name(item.name());
  const std::string record = trash_info_record(recorded_path(item, trash.record_base), std::time(nullptr));
  const bool folder = S_ISDIR(item.entry()->mode);
  for (unsigned attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const std::string entry = trash_entry_name(name, attempt);
    const std::string record_name = entry + std::string(kTrashInfoSuffix);
    bool taken = false;
    if (const int err = write_record(trash.info.get(), record_name, record, taken); err != 0) {
      if (taken) continue;
      why = "the restore record cannot be written: " + os_error_text(err);
      return Outcome::kFailed;
    }
    race_seam::reached(race_seam::At::kRecordWritten, item.path());
    // The record took its time: what moves must still be what was checked, where it was checked
    // (the record names that place), and hold no mount.
    auto same = still_the_same(item);
    if (same) same = still_where_reached(item);
    if (same) same = holds_no_mount(item);
    if (!same) {
      ::unlinkat(trash.info.get(), record_name.c_str(), 0);
      why = same.error().substr(kTrashLeadIn.size());
      return Outcome::kFailed;
    }
    race_seam::reached(race_seam::At::kBeforeRename, item.path());
    // Never over an entry the Trash already holds: a leftover without its record stays.
    const Placed placed = move_without_replacing(item.folder(), name, trash.files.get(), entry, item.entry_fd(), folder);
    if (placed.err == 0) {
      race_seam::reached(race_seam::At::kAfterRename, item.path());
      // Between the last check and the rename another entry may have taken the name, or a folder
      // above the item been moved, so that the record names another place: either way what
      // arrived goes back where it came from.
      if (arrived_as_reached(item, trash, entry)) {
        auto where = still_where_reached(item);
        if (where) return Outcome::kMoved;
        put_back(item, trash, entry, record_name);
        why = where.error().substr(kTrashLeadIn.size());
        return Outcome::kFailed;
      }
      put_back(item, trash, entry, record_name);
      why = "the item changed since it was checked";
      return Outcome::kFailed;
    }
    ::unlinkat(trash.info.get(), record_name.c_str(), 0);
    if (placed.no_safe_way) {
      why = "the file system of the item can neither rename without replacing nor link (" +
            os_error_text(placed.err) + "), so the item would not be safe in its Trash";
      return Outcome::kFailed;
    }
    if (placed.err == EEXIST || placed.err == ENOTEMPTY) continue;
    why = placed.err == kSwapped ? "the item changed since it was checked" : rename_failure(placed.err);
    return placed.err == EXDEV ? Outcome::kCrossesMounts : Outcome::kFailed;
  }
  why = "the Trash holds no free name for the item";
  return Outcome::kFailed;
}

}  // namespace

Result<Done> move_to_trash(const HeldItem& item) {
  if (auto same = still_the_same(item); !same) return same;
  std::string why;
  const auto home_mount = home_trash_mount();
  if (home_mount && *home_mount == item.mount()) {
    auto trash = home_trash();
    if (!trash) return trash_failure(trash.error());
    const Outcome o = move_into(item, *trash, why);
    if (o == Outcome::kMoved) return Done{};
    // The home Trash turned out to lie elsewhere (a link, a mount of its own): the mount's own.
    if (o != Outcome::kCrossesMounts) return trash_failure(why);
  }
  auto trash = mount_trash(item);
  if (!trash) return trash_failure(trash.error());
  if (move_into(item, *trash, why) == Outcome::kMoved) return Done{};
  return trash_failure(why);
}

}  // namespace zelvo
