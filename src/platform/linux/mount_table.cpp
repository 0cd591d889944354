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
#include <unordered_map>
#include <unordered_set>

#include "base/may_block.hpp"
#include "base/fd.hpp"
#include "base/os_error.hpp"
#include "base/paths.hpp"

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

// A folder that holds mount points, as it was found right after the table was read.
struct PlaceSeen {
  std::string path;
  int err = 0;  // why it could not be opened then; 0 when it was
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const PlaceSeen&) const = default;
};

// `path` opened folder by folder from the root without following a link (a mount table names
// places without links in them, so a link on the way is a change).
PlaceSeen look_at(const std::string& path) {
  PlaceSeen seen{path};
  UniqueFd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::string piece;
  for_each_component(path, [&](std::string_view p) {
    if (!at) return;
    piece.assign(p);
    at.reset(::openat(at.get(), piece.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  });
  struct stat st;
  if (!at || ::fstat(at.get(), &st) != 0) {
    seen.err = errno == 0 ? ENOENT : errno;
    return seen;
  }
  seen.device = st.st_dev;
  seen.inode = st.st_ino;
  return seen;
}

// For each mount, the folders that hold the mount points of the mounts on it, as found now.
std::unordered_map<std::uint64_t, std::vector<PlaceSeen>> places_of(const std::vector<MountEntry>& table) {
  std::unordered_map<std::uint64_t, std::vector<PlaceSeen>> out;
  std::unordered_map<std::uint64_t, std::unordered_set<std::string>> known;
  for (const auto& e : table) {
    auto folder = enclosing_folder(e.point);
    if (!folder || !known[e.parent].insert(*folder).second) continue;
    out[e.parent].push_back(look_at(*folder));
  }
  return out;
}

// Whether the mount points on `mount` still lie where the kept table puts them. The kernel marks
// no change when a folder holding a mount is renamed, and a mount point itself cannot be renamed:
// so it is enough that each folder holding them is still the same folder, reached the same way.
bool places_still_hold(const std::unordered_map<std::uint64_t, std::vector<PlaceSeen>>& places, std::uint64_t mount) {
  const auto it = places.find(mount);
  if (it == places.end()) return true;
  for (const PlaceSeen& seen : it->second) {
    if (!(look_at(seen.path) == seen)) return false;
  }
  return true;
}

struct Cache {
  std::mutex lock;
  UniqueFd table;
  ino_t ns = 0;
  pid_t pid = 0;
  bool read = false;
  MountIndex index;
  std::unordered_map<std::uint64_t, std::vector<PlaceSeen>> places;
};

Cache& cache() {
  static Cache* c = new Cache();  // never destroyed: walks may still ask while the process ends
  return *c;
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
  ZELVO_MAY_BLOCK();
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
                         !places_still_hold(c.places, folder_mount))) {
    c.read = false;
  }
  if (!c.read) {
    // Marks set from here on say that the table changed after this read began.
    (void)changed_since_last_look(c.table.get());
    auto text = read_whole(c.table.get());
    if (!text) return Error{text.error()};
    auto table = parse_mountinfo(*text);
    c.places = places_of(table);
    c.index = MountIndex(std::move(table));
    c.read = true;
  }
  return c.index.inside(folder, folder_mount, by_path_only);
}

}  // namespace zelvo
