// The current mount table, from /proc/self/mountinfo. Read whole once and kept; the open table
// is polled, and the kernel marks it (POLLPRI) whenever a mount or unmount changed it since the
// last poll, so an unchanged table costs one poll per question however long it is.
#include "platform/mount_table.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "base/fd.hpp"
#include "base/os_error.hpp"

namespace zelvo {
namespace {

std::atomic<std::size_t> limit{kMountTableLimit};

// The table's bytes from its start, all of them or an error.
Result<std::string> read_whole(int fd) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return Error{"the mount table cannot be read: " + os_error_text(errno)};
  const std::size_t most = limit.load(std::memory_order_relaxed);
  std::string text;
  std::string buf(1 << 16, '\0');
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{"the mount table cannot be read: " + os_error_text(errno)};
    if (n == 0) return text;
    if (text.size() + static_cast<std::size_t>(n) > most) {
      return Error{"the mount table could not be read whole (it is larger than " + std::to_string(most) +
                   " bytes)"};
    }
    text.append(buf.data(), static_cast<std::size_t>(n));
  }
}

// Which mount namespace the process is in: a table opened in another one describes other mounts.
ino_t mount_namespace() {
  struct stat st;
  return ::stat("/proc/self/ns/mnt", &st) == 0 ? st.st_ino : 0;
}

struct Cache {
  std::mutex lock;
  UniqueFd table;
  ino_t ns = 0;
  pid_t pid = 0;
  bool read = false;
  MountIndex index;
};

Cache& cache() {
  static Cache* c = new Cache();  // never destroyed: walks may still ask while the process ends
  return *c;
}

// Whether each mount on `mount` is still where the kept table puts it: found at its place, or
// covered there by a mount on top of it. A folder holding a mount that was renamed since the table
// was read is seen so, though the kernel marks no change for it.
bool places_still_hold(const MountIndex& index, std::uint64_t mount) {
  for (const MountEntry* child : index.children_of(mount)) {
    struct statx sx {};
    if (::statx(AT_FDCWD, child->point.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &sx) != 0) {
      // Out of this user's reach, this user cannot have moved it either.
      if (errno == EACCES) continue;
      return false;
    }
    if (!(sx.stx_mask & STATX_MNT_ID) || !index.descends_from(sx.stx_mnt_id, child->id)) return false;
  }
  return true;
}

bool changed_since_last_look(int fd) {
  struct pollfd p {fd, POLLPRI, 0};
  for (;;) {
    const int n = ::poll(&p, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    // The table always reads as ready; only the marks tell. A poll that fails says nothing: the
    // table is read again.
    return n < 0 || (p.revents & (POLLPRI | POLLERR)) != 0;
  }
}

}  // namespace

void limit_mount_table_for_tests(std::size_t bytes) {
  limit.store(bytes, std::memory_order_relaxed);
  Cache& c = cache();
  std::lock_guard<std::mutex> hold(c.lock);
  c.read = false;
}

Result<std::optional<std::string>> current_mount_inside(std::string_view folder, std::uint64_t folder_mount,
                                                        bool by_path_only) {
  Cache& c = cache();
  std::lock_guard<std::mutex> hold(c.lock);
  const ino_t ns = mount_namespace();
  // A child after fork shares the parent's open table, and with it the marks the kernel sets:
  // it opens its own.
  if (!c.table || ns != c.ns || ::getpid() != c.pid) {
    c.read = false;
    c.table.reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    if (!c.table) return Error{"the mount table cannot be read: " + os_error_text(errno)};
    c.ns = ns;
    c.pid = ::getpid();
  } else if (c.read && (changed_since_last_look(c.table.get()) ||
                         (!by_path_only && !places_still_hold(c.index, folder_mount)))) {
    c.read = false;
  }
  if (!c.read) {
    // Marks set from here on say that the table changed after this read began.
    (void)changed_since_last_look(c.table.get());
    auto text = read_whole(c.table.get());
    if (!text) return Error{text.error()};
    c.index = MountIndex(parse_mountinfo(*text));
    c.read = true;
  }
  return c.index.inside(folder, folder_mount, by_path_only);
}

}  // namespace zelvo
