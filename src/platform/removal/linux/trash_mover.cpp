// Linux only. The freedesktop Trash, moved into by ourselves: the restore record is written and
// flushed first, then the item is renamed from the folder that holds it into the Trash of its own
// file system. Any refusal takes the record back and leaves the item where it was. Nothing here
// copies or deletes an item.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <map>
#include <tuple>
#include <mutex>

#include "base/may_block.hpp"
#include "base/os_error.hpp"
#include "base/paths.hpp"
#include "base/race_seam.hpp"
#include "platform/removal/linux/held_checks.hpp"
#include "platform/removal/linux/trash_records.hpp"
#include "platform/removal/trash_info.hpp"
#include "platform/removal/trash_mover.hpp"

namespace zelvo {
namespace {

constexpr unsigned kMaxAttempts = 100;  // names claimed, each after a bounded search

Refusal rename_failure(int err) {
  switch (err) {
    case ENOENT:
      return refusal(Refused::absent, "the item does not exist");
    case EXDEV:
      return refusal(Refused::cannot_make, "the item is on another file system than its Trash");
    case EINVAL:
      return refusal(Refused::not_allowed, "the item holds the Trash itself");
    case EBUSY:
      return refusal(Refused::holds_mount, "the item is in use as a mount point");
    default:
      return refusal(Refused::io, os_error_text(err));
  }
}

enum class Outcome { kMoved, kCrossesMounts, kFailed };

// Why an item cannot be renamed into the Trash of the mount it lies on: btrfs keeps each subvolume
// apart (its own device number), and an overlay cannot rename a folder of its lower layer.
Refusal within_mount_failure(const HeldItem& item, const TrashFolders& trash) {
  struct stat trash_st;
  const bool apart = ::fstat(trash.files.get(), &trash_st) == 0 && trash_st.st_dev != item.entry()->device;
  const std::string err = os_error_text(EXDEV);
  return refusal(Refused::cannot_make,
                 apart ? "the item lies in another subvolume of its file system than the Trash, and a rename "
                         "cannot leave a subvolume (" + err + ")"
                       : "its file system cannot rename the item into the Trash on the same file system (" + err +
                             "), as an overlay cannot rename a folder of its lower layer");
}

int rename_no_replace(int from, const char* from_name, int to, const char* to_name) {
  return ::renameat2(from, from_name, to, to_name, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

bool same_number(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What a file system's numbers stay true to, learnt once per file system from entries of our
// own in info/: whether an entry keeps its number across a rename (a folder numbered by its path
// does not), and whether a second name of a file shows the file's number (libfuse2 without use_ino
// numbers each name apart). A file system that cannot be asked is taken to keep them.
enum class Numbers { kKeptOnRename, kSharedByLinks };

bool numbers_hold(int info, mode_t kind, Numbers what) {
  struct stat folder;
  if (::fstat(info, &folder) != 0) return true;
  static std::mutex guard;
  static std::map<std::tuple<dev_t, mode_t, Numbers>, bool> known;
  const auto key = std::make_tuple(folder.st_dev, kind & S_IFMT, what);
  {
    std::lock_guard lock(guard);
    if (auto it = known.find(key); it != known.end()) return it->second;
  }
  static std::atomic<unsigned> probes{0};
  const std::string name = ".numbering-" + unique_suffix() + "-" + std::to_string(probes.fetch_add(1));
  const std::string other = name + ".other";
  const bool made = S_ISDIR(kind)   ? ::mkdirat(info, name.c_str(), 0700) == 0
                    : S_ISLNK(kind) ? ::symlinkat("numbering", info, name.c_str()) == 0
                                    : UniqueFd(::openat(info, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)).get() >= 0;
  if (!made) return true;
  struct stat first {}, second {};
  bool asked = ::fstatat(info, name.c_str(), &first, AT_SYMLINK_NOFOLLOW) == 0;
  if (what == Numbers::kKeptOnRename) {
    asked = asked && ::renameat(info, name.c_str(), info, other.c_str()) == 0;
  } else {
    asked = asked && ::linkat(info, name.c_str(), info, other.c_str(), 0) == 0;
  }
  asked = asked && ::fstatat(info, other.c_str(), &second, AT_SYMLINK_NOFOLLOW) == 0;
  const int flags = S_ISDIR(kind) ? AT_REMOVEDIR : 0;
  ::unlinkat(info, other.c_str(), flags);
  ::unlinkat(info, name.c_str(), flags);
  // A file system without links has nothing to learn here: it is never moved into by a link.
  const bool holds = !asked || same_number(first, second);
  std::lock_guard lock(guard);
  known[key] = holds;
  return holds;
}

// Whether `st` is the item as it was reached, by its number where the file system's numbers stand
// for entries, else (names numbered apart) by what it looked like.
bool is_as_reached(const struct stat& st, const HeldItem& item, int info) {
  if ((st.st_mode & S_IFMT) != (item.entry()->mode & S_IFMT)) return false;
  if (!S_ISDIR(st.st_mode) && !numbers_hold(info, S_IFREG, Numbers::kSharedByLinks)) return look_of(st) == item.look();
  return EntryId{st.st_dev, st.st_ino, st.st_mode} == *item.entry();
}

// What came of a move that may not replace anything.
// Another entry took the old name while the item was being linked away from it.
constexpr int kSwapped = -1;

struct Placed {
  int err = 0;               // 0 when moved; EEXIST when the name is taken; kSwapped
  bool no_safe_way = false;  // the file system has no no-replace rename, no links and no exclusive make
  // Moved by linking the held entry itself: the new name is that entry whatever the file system
  // numbers it, and `arrived` is how it numbered the new name then.
  bool linked_held = false;
  struct stat arrived {};
};

// The file system has no links at all (FAT, exFAT), as against a link refused for this item.
bool no_links_here(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENOSYS; }

// Renames onto an entry of the item's kind made for it just now: making a folder or a file with
// O_EXCL is exclusive, so the name is ours; a rename onto a folder that is no longer empty fails,
// and what is not a folder is renamed only while the name still holds the file made for it.
Placed claimed_rename(int from, const std::string& from_name, int to, const std::string& to_name, bool folder) {
  struct stat claim {};
  if (folder) {
    if (::mkdirat(to, to_name.c_str(), 0700) != 0) return {errno};
    if (::renameat(from, from_name.c_str(), to, to_name.c_str()) == 0) return {0};
    const int why = errno;
    ::unlinkat(to, to_name.c_str(), AT_REMOVEDIR);  // only while it is still empty, as made
    // fusefat renames a folder onto no entry at all (EPERM), and a plain rename of a folder there
    // loses what it holds: no safe way is left.
    return {why == ENOTEMPTY ? EEXIST : why, why == EPERM};
  }
  {
    UniqueFd made(::openat(to, to_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!made) return {errno, !(errno == EEXIST || errno == ENOSPC || errno == EROFS || errno == EDQUOT)};
    if (::fstat(made.get(), &claim) != 0) {
      const int why = errno;
      ::unlinkat(to, to_name.c_str(), 0);
      return {why};
    }
  }
  struct stat now {};
  if (::fstatat(to, to_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_number(now, claim) || now.st_size != 0) {
    return {EEXIST};  // another client took the name meanwhile: it is theirs
  }
  if (::renameat(from, from_name.c_str(), to, to_name.c_str()) == 0) return {0};
  const int why = errno;
  if (::fstatat(to, to_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && same_number(now, claim) && now.st_size == 0) {
    ::unlinkat(to, to_name.c_str(), 0);
  }
  return {why};
}

// Moves `from_name` of `from` to `to_name` of `to`, never over what `to` holds there. Where the
// file system has no no-replace rename (libfuse2 file systems, NFS, 9p answer EINVAL): what is
// not a folder is linked under the new name (a link never replaces) and its old name unlinked
// once it is seen to be the entry moved; where there are no links either (FAT, exFAT), and for a
// folder, it is renamed onto an entry made for it just now (claimed_rename). `held` is the entry
// as held (O_PATH), linked by itself, or -1 to link what the name holds.
Placed move_without_replacing(int from, const std::string& from_name, int to, const std::string& to_name, int held,
                              bool folder, const HeldItem* item = nullptr, int info = -1) {
  const int err = rename_no_replace(from, from_name.c_str(), to, to_name.c_str());
  if (err != EINVAL) return {err};
  // EINVAL is also a folder moved into itself: the rename below says so again.
  if (folder) return claimed_rename(from, from_name, to, to_name, true);
  // The held entry by itself where /proc lets it be linked so; else what the name holds, which
  // the comparison below checks.
  bool by_held = held >= 0 && ::linkat(AT_FDCWD, by_descriptor(held).c_str(), to, to_name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  bool linked = by_held;
  if (!linked && (held < 0 || errno == ENOENT)) linked = ::linkat(from, from_name.c_str(), to, to_name.c_str(), 0) == 0;
  if (!linked) {
    const int why = errno;
    if (no_links_here(why)) return claimed_rename(from, from_name, to, to_name, false);
    if (why == EEXIST || why == EXDEV || why == ENOENT || why == ENOSPC || why == EROFS || why == EDQUOT) return {why};
    return {why, true};
  }
  // The old name goes only while it still holds the entry that was linked. Some file systems
  // number each name of one file apart (libfuse2 without use_ino): there the held entry is what
  // the old name is compared with, never the new name.
  struct stat old_name, new_name, was;
  const bool have_new = ::fstatat(to, to_name.c_str(), &new_name, AT_SYMLINK_NOFOLLOW) == 0;
  // A store that finds a held entry by its path (libfuse's path-based ones) links whatever took
  // its place there: the new name must be the item as it was reached, or it goes again at once.
  if (item && by_held && have_new && !is_as_reached(new_name, *item, info)) {
    ::unlinkat(to, to_name.c_str(), 0);
    return {kSwapped};
  }
  const bool same = ::fstatat(from, from_name.c_str(), &old_name, AT_SYMLINK_NOFOLLOW) == 0 && have_new &&
                    (by_held ? ::fstat(held, &was) == 0 && same_number(old_name, was) : same_number(old_name, new_name));
  if (same && ::unlinkat(from, from_name.c_str(), 0) == 0) {
    Placed placed{0, false, by_held};
    placed.arrived = new_name;
    return placed;
  }
  const int why = same ? errno : kSwapped;
  // The new name goes again only while another name still holds the entry: nothing is lost.
  if (::fstatat(to, to_name.c_str(), &new_name, AT_SYMLINK_NOFOLLOW) == 0 && (new_name.st_nlink > 1 || by_held)) {
    ::unlinkat(to, to_name.c_str(), 0);
  }
  return {why};
}

// True when it went back.
bool put_back(const HeldItem& item, const TrashFolders& trash, const std::string& entry,
              const std::string& record_name) {
  const std::string name(item.name());
  struct stat st;
  if (::fstatat(trash.files.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (move_without_replacing(trash.files.get(), entry, item.folder(), name, -1, S_ISDIR(st.st_mode)).err != 0) {
    return false;
  }
  ::unlinkat(trash.info.get(), record_name.c_str(), 0);
  return true;
}

// A mount that landed inside the item while it was renamed travelled with it: emptying the Trash
// would then delete that file system's files. It goes back, and the move is refused naming the
// mount where it was; should its old name be taken meanwhile, the refusal says where it is.
Removal<Done> arrived_without_mount(const HeldItem& item, const TrashFolders& trash, const std::string& entry,
                                    const std::string& record_name) {
  const std::string arrived = join_path(trash.files_path, entry);
  auto none = holds_no_mount(item.entry_fd(), arrived, item.entry()->mode, mount_id(trash.files.get()));
  if (none || none.failure().kind != Refused::holds_mount) return none;
  if (!put_back(item, trash, entry, record_name)) {
    return refusal(Refused::holds_mount, none.failure().text + "; it is in the Trash as " + arrived +
                                             ": unmount that before the Trash is emptied");
  }
  auto there = holds_no_mount(item);
  return there ? none : there;
}

// What arrived is the entry that was reached. Moved by a link of the held entry, it is what that
// link made. Otherwise it is compared with the held entry as the file system numbers it now, so a
// folder whose number follows its path is still recognised once moved; and, where the file system
// keeps numbers across a rename, with its number when it was reached too: a store that reads a
// held entry by its path (libfuse's path-based ones) shows the held entry as whatever took its
// place. Where the held entry can no longer be asked (a FUSE file system forgets a file once its
// old name is unlinked), its number when it was reached decides.
bool arrived_as_reached(const HeldItem& item, const TrashFolders& trash, const std::string& entry, const Placed& placed) {
  struct stat st;
  if (::fstatat(trash.files.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      (st.st_mode & S_IFMT) != (item.entry()->mode & S_IFMT)) {
    return false;
  }
  if (placed.linked_held) return same_number(st, placed.arrived);
  const bool as_reached = is_as_reached(st, item, trash.info.get());
  struct stat held;
  if (::fstat(item.entry_fd(), &held) != 0) return as_reached;
  if (!same_number(held, st)) return false;
  return as_reached || !numbers_hold(trash.info.get(), item.entry()->mode, Numbers::kKeptOnRename);
}

Outcome move_into(const HeldItem& item, const TrashFolders& trash, Refusal& why) {
  const std::string name(item.name());
  const std::string record = trash_info_record(recorded_path(item, trash.record_base), std::time(nullptr));
  const bool folder = S_ISDIR(item.entry()->mode);
  // Each try claims the first name that looks free, found in a bounded number of looks however
  // many are taken; a claim lost to another mover tries on past it.
  const auto looks_taken = [&](unsigned n) { return entry_looks_taken(trash, trash_entry_name(name, n)); };
  unsigned tried = 0;
  for (unsigned attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const auto number = free_entry_number(looks_taken, tried, random_number);
    if (!number) break;
    tried = *number;
    const std::string entry = trash_entry_name(name, *number);
    const std::string record_name = entry + std::string(kTrashInfoSuffix);
    bool taken = false;
    if (const int err = write_record(trash.info.get(), record_name, record, taken); err != 0) {
      if (taken) continue;
      why = refusal(Refused::cannot_make, "the restore record cannot be written: " + os_error_text(err));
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
      why = same.failure();
      return Outcome::kFailed;
    }
    race_seam::reached(race_seam::At::kBeforeRename, item.path());
    // Never over an entry the Trash already holds: a leftover without its record stays.
    const Placed placed =
        move_without_replacing(item.folder(), name, trash.files.get(), entry, item.entry_fd(), folder, &item, trash.info.get());
    if (placed.err == 0) {
      race_seam::reached(race_seam::At::kAfterRename, item.path());
      // Between the last check and the rename another entry may have taken the name, or a folder
      // above the item been moved, so that the record names another place: either way what
      // arrived goes back where it came from.
      if (arrived_as_reached(item, trash, entry, placed)) {
        auto where = still_where_reached(item);
        if (!where) {
          put_back(item, trash, entry, record_name);
          why = where.failure();
          return Outcome::kFailed;
        }
        auto mounts = arrived_without_mount(item, trash, entry, record_name);
        if (mounts) return Outcome::kMoved;
        why = mounts.failure();
        return Outcome::kFailed;
      }
      put_back(item, trash, entry, record_name);
      why = refusal(Refused::changed, "the item changed since it was checked");
      return Outcome::kFailed;
    }
    ::unlinkat(trash.info.get(), record_name.c_str(), 0);
    if (placed.no_safe_way) {
      why = refusal(Refused::cannot_make, "the file system of the item can neither rename without replacing nor link (" +
                                              os_error_text(placed.err) + "), so the item would not be safe in its Trash");
      return Outcome::kFailed;
    }
    if (placed.err == EEXIST || placed.err == ENOTEMPTY) continue;
    if (placed.err == EXDEV && mount_id(trash.files.get()) == item.mount()) {
      // One mount, and still no rename: the item lies in a part of it that a rename cannot leave.
      why = within_mount_failure(item, trash);
      return Outcome::kFailed;
    }
    why = placed.err == kSwapped ? refusal(Refused::changed, "the item changed since it was checked")
                                 : rename_failure(placed.err);
    return placed.err == EXDEV ? Outcome::kCrossesMounts : Outcome::kFailed;
  }
  why = refusal(Refused::cannot_make, "the Trash holds no free name for the item");
  return Outcome::kFailed;
}

}  // namespace

Removal<Done> move_to_trash(const HeldItem& item) {
  ZELVO_MAY_BLOCK();
  if (auto same = still_the_same(item); !same) return same;
  Refusal why;
  const auto home_mount = home_trash_mount();
  if (home_mount && *home_mount == item.mount()) {
    auto trash = home_trash();
    if (!trash) return trash.failure();
    const Outcome o = move_into(item, *trash, why);
    if (o == Outcome::kMoved) return Done{};
    unmake(*trash);
    // The home Trash turned out to lie elsewhere (a link, a mount of its own): the mount's own.
    if (o != Outcome::kCrossesMounts) return why;
  }
  auto trash = mount_trash(item);
  if (!trash) return trash.failure();
  if (move_into(item, *trash, why) == Outcome::kMoved) return Done{};
  unmake(*trash);
  return why;
}

}  // namespace zelvo
