// Linux only. The Trash's folders, found or made as a file manager makes them, and its restore
// records, written whole before anything moves.
#include "platform/removal/linux/trash_records.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "base/os_error.hpp"
#include "base/paths.hpp"
#include "base/race_seam.hpp"
#include "platform/removal/linux/held_checks.hpp"
#include "platform/removal/trash_info.hpp"
#include "platform/removal/trash_places.hpp"

namespace zelvo {
std::optional<std::uint64_t> home_trash_mount() {
  const std::string path = home_trash_place();
  if (!path.starts_with('/')) return std::nullopt;
  for (std::optional<std::string> at = path; at; at = enclosing_folder(*at)) {
    UniqueFd fd(::open(at->c_str(), O_PATH | O_CLOEXEC));
    if (fd) return mount_id(fd.get());
    if (errno != ENOENT) return std::nullopt;
  }
  return std::nullopt;
}

namespace {

// A folder of ours inside `parent`: made when missing (only the owner may enter it), never a link.
// What it made is noted in `made`.
Result<UniqueFd> own_folder(int parent, const char* name, std::vector<MadeFolder>& made) {
  UniqueFd fd(::openat(parent, name, no_follow::kFolder));
  if (!fd && errno == ENOENT) {
    if (::mkdirat(parent, name, 0700) == 0) {
      made.push_back({UniqueFd(::fcntl(parent, F_DUPFD_CLOEXEC, 0)), name});
    } else if (errno != EEXIST) {
      return Error{os_error_text(errno)};
    }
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

// files/ and info/ of the Trash folder `trash` at `resolved`, shown as `shown` in failures; what
// was made on the way to it is in `made` and travels with the Trash, or is taken back.
Result<TrashFolders> trash_in(int trash, const std::string& shown, const std::string& resolved,
                              std::string record_base, std::vector<MadeFolder> made) {
  TrashFolders out;
  out.made = std::move(made);
  out.record_base = std::move(record_base);
  out.files_path = join_path(resolved, "files");
  const auto fail = [&](const std::string& text) {
    unmake(out);
    return Error{text};
  };
  auto files = own_folder(trash, "files", out.made);
  if (!files) return fail(join_path(shown, "files") + ": " + files.error());
  auto info = own_folder(trash, "info", out.made);
  if (!info) return fail(join_path(shown, "info") + ": " + info.error());
  out.files = std::move(*files);
  out.info = std::move(*info);
  return out;
}

}  // namespace

Removal<TrashFolders> home_trash() {
  const std::string path = home_trash_place();
  // Made relative to the current folder it would land anywhere (as root, at "/").
  if (!path.starts_with('/')) {
    return refusal(Refused::cannot_make, "the home Trash has no absolute place (the home folder is not one)");
  }
  std::vector<MadeFolder> made;
  UniqueFd trash(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!trash && errno == ENOENT) {
    // The data folder and the Trash are made as a file manager would, folder by folder; the
    // first folder that could not be made says why there is no Trash (a full or read-only file
    // system, a folder of another user).
    std::string so_far;
    std::string not_made;
    for_each_component(path, [&](std::string_view piece) {
      so_far.append("/").append(piece);
      if (::mkdir(so_far.c_str(), 0700) == 0) {
        made.push_back({UniqueFd(), so_far});
      } else if (errno != EEXIST && not_made.empty()) {
        not_made = (so_far == path ? std::string() : so_far + ": ") + os_error_text(errno);
      }
    });
    trash.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!trash && errno == ENOENT && !not_made.empty()) {
      TrashFolders partial;
      partial.made = std::move(made);
      unmake(partial);
      return refusal(Refused::cannot_make, "the Trash folder " + path + " cannot be made: " + not_made);
    }
  }
  const auto refused = [&](std::string text) {
    TrashFolders partial;
    partial.made = std::move(made);
    unmake(partial);
    return refusal(Refused::cannot_make, std::move(text));
  };
  if (!trash) return refused("the Trash folder " + path + " cannot be opened: " + os_error_text(errno));
  auto resolved = canonical_path(path);
  if (!resolved) return refused("the Trash folder " + path + " cannot be resolved: " + resolved.error());
  auto folders = trash_in(trash.get(), path, *resolved, "", std::move(made));
  if (!folders) return refusal(Refused::cannot_make, "the Trash folder " + path + " cannot be used: " + folders.error());
  return std::move(*folders);
}

Removal<TrashFolders> mount_trash(const HeldItem& item) {
  const std::string uid = std::to_string(::getuid());
  const std::string shared_path = join_path(item.top_path(), ".Trash");
  std::string shared_why;
  UniqueFd shared(::openat(item.top_folder(), ".Trash", no_follow::kFolder));
  struct stat st;
  if (shared && ::fstat(shared.get(), &st) == 0 && (st.st_mode & S_ISVTX)) {
    const std::string mine_path = join_path(shared_path, uid);
    std::vector<MadeFolder> made;
    auto mine = own_folder(shared.get(), uid.c_str(), made);
    if (mine) {
      auto folders = trash_in(mine->get(), mine_path, mine_path, item.top_path(), std::move(made));
      if (folders) return std::move(*folders);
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
    return refusal(Refused::cannot_make, std::move(text));
  };
  const std::string name = ".Trash-" + uid;
  const std::string own_path = join_path(item.top_path(), name);
  std::vector<MadeFolder> made;
  auto mine = own_folder(item.top_folder(), name.c_str(), made);
  if (!mine) {
    return with_shared("no Trash folder can be made on the file system that holds the item (" + own_path +
                       "): " + mine.error());
  }
  auto folders = trash_in(mine->get(), own_path, own_path, item.top_path(), std::move(made));
  if (!folders) return with_shared("the Trash folder " + own_path + " cannot be used: " + folders.error());
  return std::move(*folders);
}

void unmake(TrashFolders& trash) {
  for (auto it = trash.made.rbegin(); it != trash.made.rend(); ++it) {
    ::unlinkat(it->parent ? it->parent.get() : AT_FDCWD, it->name.c_str(), AT_REMOVEDIR);
  }
  trash.made.clear();
}

std::string recorded_path(const HeldItem& item, const std::string& base) {
  if (base.empty()) return item.path();
  if (base == "/") return item.path().substr(1);
  return item.path().substr(base.size() + 1);
}

namespace {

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

}  // namespace

namespace {

// Fills `bytes` from the system's randomness; without it the clock and the process stand in,
// never the pid alone.
void random_bytes(unsigned char* bytes, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::getrandom(bytes + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < size) {
    static std::atomic<unsigned long long> calls{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto mix = static_cast<unsigned long long>(now) ^ (static_cast<unsigned long long>(::getpid()) << 40) ^
                     reinterpret_cast<std::uintptr_t>(&got) ^ (calls.fetch_add(1) << 20);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(mix >> ((i % 8) * 8));
  }
}

}  // namespace

std::string unique_suffix() {
  unsigned char bytes[12];
  random_bytes(bytes, sizeof bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  return out;
}

std::uint32_t random_number() {
  unsigned char bytes[4];
  random_bytes(bytes, sizeof bytes);
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool entry_looks_taken(const TrashFolders& trash, const std::string& entry) {
  struct stat st;
  const std::string record_name = entry + std::string(kTrashInfoSuffix);
  if (::fstatat(trash.info.get(), record_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return true;
  return ::fstatat(trash.files.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

std::string by_descriptor(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

namespace {

// The file system has no links at all (FAT, exFAT), as against a link refused for this name.
bool no_links_here(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENOSYS; }

bool same_number(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Gives the whole record written as `temp` its name `record_name`, never over another record: by
// a link; where the file system has no links (FAT, exFAT), by a rename that does not replace;
// where that has no flags either (their libfuse2 drivers answer EINVAL), by a rename onto an
// empty file made for it just now with O_EXCL, done only while the name still holds that file.
// So the name holds the whole record, or for that instant an empty one, never part of one. `temp`
// may still be there afterwards.
int name_record(int info, const std::string& temp, const std::string& record_name) {
  if (::linkat(info, temp.c_str(), info, record_name.c_str(), 0) == 0) return 0;
  int err = errno;
  if (!no_links_here(err)) return err;
  if (::renameat2(info, temp.c_str(), info, record_name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  err = errno;
  if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) return err;
  struct stat claim {};
  {
    // Closed before the rename: a libfuse2 store keeps an open file that a rename replaces
    // under a hidden name of its own.
    UniqueFd made(::openat(info, record_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!made) return errno;
    if (::fstat(made.get(), &claim) != 0) {
      err = errno;
      ::unlinkat(info, record_name.c_str(), 0);
      return err;
    }
  }
  race_seam::reached(race_seam::At::kRecordNameClaimed, record_name);
  struct stat now {};
  if (::fstatat(info, record_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_number(now, claim) ||
      now.st_size != 0) {
    return EEXIST;  // another writer took the name meanwhile: it is theirs
  }
  if (::renameat(info, temp.c_str(), info, record_name.c_str()) == 0) return 0;
  err = errno;
  if (::fstatat(info, record_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && same_number(now, claim) &&
      now.st_size == 0) {
    ::unlinkat(info, record_name.c_str(), 0);
  }
  return err;
}

}  // namespace

// Writes the whole record and hands it to the disk before the item moves: once its writeback has
// started, the file system's ordering keeps it ahead of the rename that follows (waiting for it
// with fsync would cost a disk round trip per item). The record is written unnamed (or, where the
// file system has no unnamed files, under a random name no Trash reader takes for a record and no
// other process shares, whatever pid namespace it runs in) and named once whole, never over a
// name already taken, which keeps the claim on it exclusive. So a record is whole or absent, even
// when the process is killed midway (then a temporary one may be left, which nothing reads). 0
// when it is in place, else the error number, with `taken` telling that the name belongs to
// another record.
int write_record(int info, const std::string& record_name, std::string_view record, bool& taken) {
  taken = false;
  UniqueFd fd(::openat(info, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  std::string temp;
  for (;;) {
    if (!fd) {
      if (temp.empty() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
      temp = ".record-" + unique_suffix() + ".part";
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
      if (err == 0) err = name_record(info, temp, record_name);
    }
    if (!temp.empty()) ::unlinkat(info, temp.c_str(), 0);
    taken = err == EEXIST;
    return err;
  }
}

}  // namespace zelvo
