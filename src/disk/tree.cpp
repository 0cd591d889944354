#include "disk/tree.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#include <thread>

#include "base/fd.hpp"
#include "platform/listing.hpp"
#include "base/paths.hpp"
#include "platform/skip_list.hpp"
#include "base/text.hpp"

namespace zelvo {
namespace {

// Folders nested deeper than this below a walk's root are summed by the sequential walker, whose
// stack lives on the heap and which holds one folder open whatever the depth, so no chain of
// folders can exhaust the thread's stack or the process's descriptors.
constexpr unsigned kParallelLevels = 48;
// The longest relative path handed to the system (which takes 4096 bytes): a folder deeper than
// this below its nearest open ancestor is opened whatever the budget says. Only the parallel walk
// reaches folders by path, so such opens are bounded by its levels, not by the tree's depth.
constexpr std::size_t kMaxRelativePath = 3072;
// Files of one folder are read in chunks of this many entries, each a unit of parallel work;
// every subfolder is a unit of its own.
constexpr std::size_t kFileChunk = 32;
// How long an open that cannot be put off waits for descriptors to be given back before the walk
// gives up with a failure. Long enough for a brief shortage elsewhere in the process to pass.
constexpr std::chrono::seconds kDescriptorWait{10};
// Descriptors one thread of a walk may hold beside the budgeted ones: a listing's, an anchor
// opened because its path grew too long, and the sequential walker's folder and the next one.
constexpr long kPerThread = 4;

std::uint64_t allocated(const struct stat& st) { return static_cast<std::uint64_t>(st.st_blocks) * 512; }

int open_folder(int base, const char* rel) {
  return ::openat(base, rel, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
}

bool out_of_descriptors(int err) { return err == EMFILE || err == ENFILE; }

// Descriptors that walks hold: those kept open only because the budget allowed, and the others.
std::atomic<long> g_kept{0};
std::atomic<long> g_needed{0};

// What the rest of the process has open now, so a walk's share is taken from what is free.
long open_elsewhere(long limit) {
  const int fd = ::open("/dev/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return limit / 2;
  Listing ls;
  read_listing(fd, ls);
  ::close(fd);
  const long walks = g_kept.load(std::memory_order_relaxed) + g_needed.load(std::memory_order_relaxed);
  return std::max(0L, static_cast<long>(ls.size()) - 1 - walks);
}

// The walks' own threads. On a cold cache each of them mostly waits for the disk, so many more of
// them than processors keep more listings and metadata reads in flight: on the bench tree, cold,
// 32 threads took half the time of 8, 64 a little less again, 128 no less than 64; warm, the
// same as 8. They wait in the kernel, not spinning, so a warm walk pays nothing for them.
int walk_threads() {
  static const int n = std::max(64, 2 * static_cast<int>(std::thread::hardware_concurrency()));
  return n;
}

tbb::task_arena& walk_arena() {
  // The pool's default cap is one thread per processor, for every arena together.
  static tbb::global_control cap(tbb::global_control::max_allowed_parallelism,
                                 walk_threads() + std::max(1u, std::thread::hardware_concurrency()));
  static tbb::task_arena arena(walk_threads());
  return arena;
}

// One walk: its threads, its share of descriptors and the first failure any of its threads met.
class Walk {
 public:
  // A walk keeps folders open (which saves resolving them by path) only while the walks' kept
  // descriptors are under half of what the process has free, less what its threads may need
  // beside them; the other half stays for everything else the program opens meanwhile. Where
  // descriptors are that scarce, the walk runs on fewer threads.
  Walk() {
    struct rlimit lim {};
    long limit = 1L << 20;
    if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
      limit = static_cast<long>(std::min<rlim_t>(lim.rlim_cur, static_cast<rlim_t>(limit)));
    }
    const long room = limit - open_elsewhere(limit);
    threads_ = static_cast<int>(std::clamp<long>(room / (2 * kPerThread), 1, walk_threads()));
    budget_ = std::max(0L, room / 2 - kPerThread * threads_);
  }
  Walk(const Walk&) = delete;

  int threads() const { return threads_; }
  long budget() const { return budget_; }
  bool failed() const { return failure_.load(std::memory_order_relaxed) != WalkFailure::kNone; }
  WalkFailure failure() const { return failure_.load(std::memory_order_relaxed); }
  void fail(int err) {
    auto none = WalkFailure::kNone;
    failure_.compare_exchange_strong(none, err == ENFILE ? WalkFailure::kSystemDescriptors : WalkFailure::kDescriptors);
  }

 private:
  int threads_ = 1;
  long budget_ = 0;
  std::atomic<WalkFailure> failure_{WalkFailure::kNone};
};

// A descriptor a walk holds, counted while it lives; `kept` ones also against the budget.
class WalkFd {
 public:
  WalkFd() = default;
  WalkFd(int fd, bool kept) : fd_(fd), kept_(kept) {}
  WalkFd(WalkFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)), kept_(other.kept_) {}
  WalkFd& operator=(WalkFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
      kept_ = other.kept_;
    }
    return *this;
  }
  ~WalkFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() {
    if (fd_ < 0) return;
    ::close(std::exchange(fd_, -1));
    (kept_ ? g_kept : g_needed).fetch_sub(1, std::memory_order_relaxed);
  }

  // Opens a folder to keep if the budget allows; an empty descriptor otherwise (errno says why
  // the open itself failed, 0 when the budget refused).
  static WalkFd kept(int base, const char* rel, const Walk& walk) {
    if (g_kept.fetch_add(1, std::memory_order_relaxed) >= walk.budget()) {
      g_kept.fetch_sub(1, std::memory_order_relaxed);
      errno = 0;
      return {};
    }
    const int fd = open_folder(base, rel);
    if (fd >= 0) return WalkFd(fd, true);
    const int err = errno;
    g_kept.fetch_sub(1, std::memory_order_relaxed);
    errno = err;
    return {};
  }

  // An open that cannot be put off (a listing, a walk's root, the sequential walker's next
  // folder): while the process is out of descriptors it waits for some to be given back; past
  // the wait the walk fails. errno says why it is empty.
  static WalkFd needed(int base, const char* rel, Walk& walk) {
    const auto give_up = std::chrono::steady_clock::now() + kDescriptorWait;
    auto pause = std::chrono::microseconds(200);
    g_needed.fetch_add(1, std::memory_order_relaxed);
    for (;;) {
      const int fd = open_folder(base, rel);
      if (fd >= 0) return WalkFd(fd, false);
      const int err = errno;
      if (!out_of_descriptors(err) || walk.failed() || std::chrono::steady_clock::now() > give_up) {
        if (out_of_descriptors(err)) walk.fail(err);
        g_needed.fetch_sub(1, std::memory_order_relaxed);
        errno = err;
        return {};
      }
      std::this_thread::sleep_for(pause);
      pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
    }
  }

 private:
  int fd_ = -1;
  bool kept_ = false;
};

// A folder being walked. Its entries are reached relative to `base`, under `prefix` when the
// folder is not open itself (then `base` is its nearest open ancestor, which stays open while
// the walk is below it).
struct Folder {
  WalkFd own;
  int base = -1;
  std::string prefix;  // "" when `base` is the folder itself; never ends in "/"

  static Folder opened(WalkFd fd) {
    const int base = fd.get();
    return Folder{std::move(fd), base, {}};
  }

  // The path of entry `name` relative to `base`.
  const char* at(const char* name, std::string& scratch) const {
    if (prefix.empty()) return name;
    scratch.assign(prefix).append("/").append(name);
    return scratch.c_str();
  }
  // The folder itself relative to `base`.
  const char* self() const { return prefix.empty() ? "." : prefix.c_str(); }
};

void list_folder(const Folder& f, Listing& out, Walk& walk) {
  if (f.prefix.empty()) {
    read_listing(f.base, out);
    return;
  }
  const WalkFd fd = WalkFd::needed(f.base, f.prefix.c_str(), walk);
  if (fd) read_listing(fd.get(), out);
}

// The path of a folder while it is short enough that it or its children could be in the skip
// list; longer paths are never compared.
struct ShortPath {
  bool known = false;
  std::string text;

  static ShortPath of(std::string_view path) {
    ShortPath p;
    if (path.size() <= skip_lists::kLongestEntry) {
      p.known = true;
      p.text = path;
    }
    return p;
  }
  ShortPath child(std::string_view name) const {
    const std::size_t separator = text.empty() || text.back() == '/' ? 0 : 1;
    if (!known || text.size() + separator + name.size() > skip_lists::kLongestEntry) return {};
    return of(join_path(text, name));
  }
  bool skipped() const { return known && should_skip(text); }
};

// What one entry turned out to be when its metadata was read, or its folder opened.
struct Probe {
  enum Kind { kAbsent, kFile, kFolder, kUnlistable } kind = kAbsent;
  std::uint64_t size = 0;  // kFile
  Folder folder;           // kFolder
};

enum class Opened { kYes, kGone, kNoDescriptor, kRefused };

// Keeps the folder at `path` (relative to dir.base) open, if the budget allows.
Opened open_kept(const Folder& dir, const char* path, const Walk& walk, Probe& out) {
  WalkFd fd = WalkFd::kept(dir.base, path, walk);
  if (fd) {
    out.kind = Probe::kFolder;
    out.folder = Folder::opened(std::move(fd));
    return Opened::kYes;
  }
  if (errno == ENOENT) return Opened::kGone;
  return errno == 0 || out_of_descriptors(errno) ? Opened::kNoDescriptor : Opened::kRefused;
}

// A folder the walk cannot keep open is walked by its path from `dir`'s open ancestor; one whose
// path would grow too long there is opened anyway.
Probe by_path(const Folder& dir, const char* path, Walk& walk) {
  Probe p;
  if (std::strlen(path) <= kMaxRelativePath) {
    p.kind = Probe::kFolder;
    p.folder.base = dir.base;
    p.folder.prefix = path;
    return p;
  }
  WalkFd fd = WalkFd::needed(dir.base, path, walk);
  if (fd) {
    p.kind = Probe::kFolder;
    p.folder = Folder::opened(std::move(fd));
  } else if (errno != ENOENT && !out_of_descriptors(errno)) {
    p.kind = Probe::kUnlistable;
  }
  return p;
}

// A folder the listing reports as such is opened, not stat'ed: opening tells a vanished entry from
// one that cannot be listed. Everything else costs one metadata read relative to the folder.
Probe probe(const Folder& dir, const char* name, unsigned char type, Walk& walk) {
  std::string scratch;
  const char* path = dir.at(name, scratch);
  Probe p;
  Opened opened = Opened::kRefused;
  if (type == DT_DIR) {
    opened = open_kept(dir, path, walk, p);
    if (opened == Opened::kYes) return p;
    if (opened == Opened::kGone) return {};
  }
  struct stat st;
  if (::fstatat(dir.base, path, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (!S_ISDIR(st.st_mode)) {
    p.kind = Probe::kFile;
    p.size = allocated(st);
    return p;
  }
  if (type != DT_DIR) {
    opened = open_kept(dir, path, walk, p);
    if (opened == Opened::kYes) return p;
    if (opened == Opened::kGone) return {};
  }
  if (opened == Opened::kNoDescriptor) return by_path(dir, path, walk);
  p.kind = Probe::kUnlistable;
  return p;
}

// Units of parallel work over one folder's entries: each subfolder alone, files in chunks.
struct Plan {
  std::vector<std::uint32_t> order;   // entry indexes, subfolders first
  std::vector<std::uint32_t> starts;  // unit u covers order[starts[u] .. starts[u + 1])

  explicit Plan(const Listing& ls) {
    const std::size_t n = ls.size();
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (ls.entries[i].type == DT_DIR) order.push_back(static_cast<std::uint32_t>(i));
    }
    const std::size_t folders = order.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (ls.entries[i].type != DT_DIR) order.push_back(static_cast<std::uint32_t>(i));
    }
    starts.reserve(folders + (n - folders) / kFileChunk + 2);
    for (std::size_t i = 0; i < folders; ++i) starts.push_back(static_cast<std::uint32_t>(i));
    for (std::size_t i = folders; i < n; i += kFileChunk) starts.push_back(static_cast<std::uint32_t>(i));
    starts.push_back(static_cast<std::uint32_t>(n));
  }
  std::size_t units() const { return starts.size() - 1; }

  // f(unit, entry) for every entry; units run in parallel on the pool. While it waits, this thread
  // helps with any work of the same walk (each walk is one isolated region, see walk_isolated):
  // isolating every folder instead leaves waiting threads spinning idle.
  template <class F>
  void run(F&& f) const {
    auto unit = [&](std::size_t u) {
      for (std::uint32_t k = starts[u]; k < starts[u + 1]; ++k) f(u, order[k]);
    };
    if (units() <= 1) {
      if (units() == 1) unit(0);
      return;
    }
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, units(), 1), [&](const tbb::blocked_range<std::size_t>& r) {
      for (std::size_t u = r.begin(); u != r.end(); ++u) unit(u);
    });
  }
};

DirTotals deep_totals(const Folder& root, Walk& walk);

// Lists a folder into `ls`, calls prepare(units of parallel work), then probes the entries in
// parallel, skipped ones left out: f(unit, entry index, name, the entry's short path, probe).
template <class Prepare, class F>
void walk_entries(const Folder& dir, const ShortPath& here, Walk& walk, Listing& ls, Prepare&& prepare, F&& f) {
  list_folder(dir, ls, walk);
  const Plan plan(ls);
  prepare(plan.units());
  plan.run([&](std::size_t u, std::size_t i) {
    if (walk.failed()) return;  // its totals are no answer anyway: give the descriptors back
    const std::string_view name = ls.name(i);
    const ShortPath there = here.child(name);
    if (there.skipped()) return;
    f(u, i, name, there, probe(dir, ls.c_name(i), ls.entries[i].type, walk));
  });
}

// Totals of everything below a folder, `level` folders below the walk's root.
DirTotals totals_in(const Folder& dir, const ShortPath& here, unsigned level, Walk& walk) {
  Listing ls;
  std::vector<DirTotals> parts;
  const auto prepare = [&](std::size_t units) { parts.resize(units); };
  walk_entries(dir, here, walk, ls, prepare, [&](std::size_t u, std::size_t, std::string_view name,
                                                 const ShortPath& there, const Probe& p) {
    DirTotals& acc = parts[u];
    if (p.kind == Probe::kFile) {
      acc.size += p.size;
      acc.file_count += 1;
      acc.cats.add_file(category_of(name), p.size);
    } else if (p.kind == Probe::kFolder) {
      acc += level + 1 < kParallelLevels ? totals_in(p.folder, there, level + 1, walk) : deep_totals(p.folder, walk);
    }
  });
  DirTotals sum;
  for (const auto& part : parts) sum += part;
  return sum;
}

// The same totals without recursion, for folders nested too deep for the parallel walk. It holds
// one folder open whatever the depth: it goes down by name, closing the folder it leaves, and comes
// back up through "..", checked against the device and inode number it saw on the way down. Paths
// there are far longer than any skip-list entry, so none is compared.
DirTotals deep_totals(const Folder& root, Walk& walk) {
  struct Level {
    dev_t dev = 0;
    ino_t ino = 0;
    std::uint32_t pending = 0;      // subfolders still to walk: the last ones in `names`
    std::size_t names_begin = 0;    // where this level's pending names start in `names`
    std::size_t path_end = 0;       // where this level's own name ends in `path`
  };
  std::vector<Level> levels;
  std::string names;  // NUL-terminated names of the pending subfolders of every level, innermost last
  std::string path;   // NUL-terminated names from the root down to the current folder
  DirTotals acc;
  Listing ls;

  auto add_file = [&acc](std::string_view name, const struct stat& st) {
    acc.size += allocated(st);
    acc.file_count += 1;
    acc.cats.add_file(category_of(name), allocated(st));
  };
  // Lists the open folder, adds its files and notes its subfolders as a new level.
  auto enter = [&](int fd) {
    struct stat self;
    if (::fstat(fd, &self) != 0) return false;
    Level level{self.st_dev, self.st_ino, 0, names.size(), path.size()};
    ls.names.clear();
    ls.entries.clear();
    read_listing(fd, ls);
    for (std::size_t i = 0; i < ls.size(); ++i) {
      struct stat st;
      if (ls.entries[i].type != DT_DIR) {
        if (::fstatat(fd, ls.c_name(i), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode)) {
          add_file(ls.name(i), st);
          continue;
        }
      }
      names.append(ls.name(i)).push_back('\0');
      ++level.pending;
    }
    levels.push_back(level);
    return true;
  };
  auto same = [](int fd, const Level& level) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_dev == level.dev && st.st_ino == level.ino;
  };
  // Level `target` is not where the walk left it (something was moved): reach it again from the
  // root, level by level, and drop the levels below it. Levels that are gone from there are left
  // out with their pending folders, as entries that vanish while listed are.
  auto reach_again = [&](std::size_t target) -> WalkFd {
    WalkFd fd = WalkFd::needed(root.base, root.self(), walk);
    if (!fd || !same(fd.get(), levels[0])) {
      levels.clear();
      return {};
    }
    std::size_t at = 1;
    for (; at <= target; ++at) {
      WalkFd next = WalkFd::needed(fd.get(), path.c_str() + levels[at - 1].path_end, walk);
      if (!next || !same(next.get(), levels[at])) break;
      fd = std::move(next);
    }
    if (at < levels.size()) names.resize(levels[at].names_begin);
    path.resize(levels[at - 1].path_end);
    levels.resize(at);
    return fd;
  };

  WalkFd cur = WalkFd::needed(root.base, root.self(), walk);
  if (!cur || !enter(cur.get())) return acc;
  while (!levels.empty() && !walk.failed()) {
    Level& top = levels.back();
    if (top.pending == 0) {
      if (levels.size() == 1) break;
      WalkFd up = WalkFd::needed(cur.get(), "..", walk);
      if (up && same(up.get(), levels[levels.size() - 2])) {
        levels.pop_back();
        path.resize(levels.back().path_end);
      } else {
        if (walk.failed()) break;
        up = reach_again(levels.size() - 2);
      }
      cur = std::move(up);
      if (!cur) break;
      continue;
    }
    // The last pending name: it ends with the string's last NUL.
    const std::size_t last = names.size() >= 2 ? names.rfind('\0', names.size() - 2) : std::string::npos;
    const std::size_t begin = last == std::string::npos ? 0 : last + 1;
    const std::string child = names.substr(begin, names.size() - 1 - begin);
    names.resize(begin);
    --top.pending;
    WalkFd next = WalkFd::needed(cur.get(), child.c_str(), walk);
    if (!next) {
      // Replaced by something that is not a folder since the listing: count it as what it is now.
      struct stat st;
      if (errno != ENOENT && !out_of_descriptors(errno) && ::fstatat(cur.get(), child.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          !S_ISDIR(st.st_mode)) {
        add_file(child, st);
      }
      continue;
    }
    path.append(child).push_back('\0');
    cur = std::move(next);
    if (!enter(cur.get())) {
      path.resize(levels.back().path_end);
      // Without its identity the walk could not come back up: go back up now instead.
      WalkFd up = WalkFd::needed(cur.get(), "..", walk);
      if (!up || !same(up.get(), levels.back())) up = reach_again(levels.size() - 1);
      cur = std::move(up);
      if (!cur) break;
    }
  }
  return acc;
}

Node summary_node(std::string name, std::string path, const DirTotals& t) {
  Node n;
  n.name = std::move(name);
  n.path = std::move(path);
  n.size = t.size;
  n.is_dir = true;
  n.file_count = t.file_count;
  n.category = dominant_category(t.cats);
  return n;
}

// One entry's result, kept in its listing slot until the folder's children are chosen. Files get
// their texts only if they survive pruning.
struct Slot {
  std::uint64_t size = 0;
  enum : unsigned char { kNone, kFile, kFolder } kind = kNone;
  unsigned char category = kOtherCategory;
  std::unique_ptr<Tree> folder;
};

// The node of an open folder with `depth` > 0 levels of children to build.
Tree tree_in(const Folder& dir, std::string name, std::string path, const ShortPath& here, unsigned level,
             unsigned depth, Walk& walk) {
  Listing ls;
  std::vector<Slot> slots;
  const auto prepare = [&](std::size_t) { slots.resize(ls.size()); };
  walk_entries(dir, here, walk, ls, prepare, [&](std::size_t, std::size_t i, std::string_view entry,
                                                 const ShortPath& there, const Probe& p) {
    Slot& s = slots[i];
    if (p.kind == Probe::kFile) {
      s.kind = Slot::kFile;
      s.size = p.size;
      s.category = static_cast<unsigned char>(category_of(entry));
      return;
    }
    if (p.kind == Probe::kAbsent) return;
    std::string child_name = lossy_utf8(entry);
    std::string child_path = join_path(path, child_name);
    if (p.kind == Probe::kUnlistable) {
      s.folder = std::make_unique<Tree>(Tree{summary_node(std::move(child_name), std::move(child_path), {}), {}});
    } else if (depth == 1) {
      const DirTotals t =
          level + 1 < kParallelLevels ? totals_in(p.folder, there, level + 1, walk) : deep_totals(p.folder, walk);
      s.folder = std::make_unique<Tree>(Tree{summary_node(std::move(child_name), std::move(child_path), t), t.cats});
    } else {
      s.folder = std::make_unique<Tree>(
          tree_in(p.folder, std::move(child_name), std::move(child_path), there, level + 1, depth - 1, walk));
    }
    s.kind = Slot::kFolder;
    s.size = s.folder->node.size;
  });

  Tree out;
  Node& node = out.node;
  node.name = std::move(name);
  node.path = std::move(path);
  node.is_dir = true;
  std::vector<std::uint32_t> kept;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const Slot& s = slots[i];
    if (s.kind == Slot::kFile) {
      out.cats.add_file(s.category, s.size);
      node.file_count += 1;
    } else if (s.kind == Slot::kFolder) {
      out.cats += s.folder->cats;
      node.file_count += s.folder->node.file_count;
    } else {
      continue;
    }
    node.size += s.size;
    if (s.size >= kMinChildSize) kept.push_back(static_cast<std::uint32_t>(i));
  }
  node.category = dominant_category(out.cats);

  // Stable by size alone, so equal sizes keep their listing order.
  std::stable_sort(kept.begin(), kept.end(), [&](std::uint32_t a, std::uint32_t b) { return slots[a].size > slots[b].size; });
  if (kept.size() > kMaxChildren) kept.resize(kMaxChildren);
  node.children.reserve(kept.size());
  for (const std::uint32_t i : kept) {
    Slot& s = slots[i];
    if (s.kind == Slot::kFolder) {
      node.children.push_back(std::move(s.folder->node));
      continue;
    }
    Node leaf;
    leaf.name = lossy_utf8(ls.name(i));
    leaf.path = join_path(node.path, leaf.name);
    leaf.size = s.size;
    leaf.file_count = 1;
    leaf.category = s.category;
    node.children.push_back(std::move(leaf));
  }
  return out;
}

// A walk is one isolated region of the walks' own arena: a thread waiting inside it only ever runs
// this walk's work on top of its stack, never another walk's or its caller's other work; and the
// threads of other commands' parallel work never pick up a walk's.
template <class F>
auto walk_isolated(const Walk& walk, F&& f) {
  const auto isolated = [&] { return tbb::this_task_arena::isolate(std::forward<F>(f)); };
  if (walk.threads() == walk_threads()) return walk_arena().execute(isolated);
  tbb::task_arena fewer(walk.threads());
  return fewer.execute(isolated);
}

std::string node_name(std::string_view path, const std::string& path_text) {
  const auto last = final_component(path);
  return last ? lossy_utf8(*last) : path_text;
}

}  // namespace

bool should_skip(std::string_view path) { return skip_lists::listed(path, walk_skip_list()); }

std::string_view failure_text(WalkFailure failure) {
  switch (failure) {
    case WalkFailure::kNone:
      return "";
    case WalkFailure::kDescriptors:
      return "too many open files";
    case WalkFailure::kSystemDescriptors:
      return "too many open files in the system";
  }
  return "";
}

std::optional<Tree> build_tree(std::string_view path, unsigned depth) {
  if (should_skip(path) || path.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string raw(path);
  struct stat st;
  if (::lstat(raw.c_str(), &st) != 0) return std::nullopt;

  std::string path_text = lossy_utf8(path);
  std::string name = node_name(path, path_text);
  if (!S_ISDIR(st.st_mode)) {
    Tree leaf;
    leaf.node.size = allocated(st);
    leaf.node.file_count = 1;
    leaf.node.category = category_of(name);
    leaf.cats.add_file(static_cast<unsigned>(leaf.node.category), leaf.node.size);
    leaf.node.name = std::move(name);
    leaf.node.path = std::move(path_text);
    return leaf;
  }
  if (depth == 0) {
    const DirTotals t = dir_totals(path);
    return Tree{summary_node(std::move(name), std::move(path_text), t), t.cats, t.failure};
  }
  Walk walk;
  // A walk's root is opened whatever the budget says: every walk needs its own.
  const Folder root = Folder::opened(WalkFd::needed(AT_FDCWD, raw.c_str(), walk));
  if (!root.own) return Tree{summary_node(std::move(name), std::move(path_text), {}), {}, walk.failure()};
  Tree tree = walk_isolated(walk,
      [&] { return tree_in(root, std::move(name), std::move(path_text), ShortPath::of(path), 0, depth, walk); });
  tree.failure = walk.failure();
  return tree;
}

namespace {

// The totals of the entry `rel` of the open folder `base` (AT_FDCWD for a plain path); `path` is
// its whole path, for the skip list and the category of a file.
DirTotals totals_of_entry(int base, const char* rel, std::string_view path) {
  if (should_skip(path)) return {};
  struct stat st;
  if (::fstatat(base, rel, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (!S_ISDIR(st.st_mode)) {
    DirTotals t{allocated(st), 1, {}};
    const auto last = final_component(path);
    t.cats.add_file(last ? category_of(*last) : kOtherCategory, t.size);
    return t;
  }
  Walk walk;
  const Folder root = Folder::opened(WalkFd::needed(base, rel, walk));
  if (!root.own) return DirTotals{0, 0, {}, walk.failure()};
  DirTotals totals = walk_isolated(walk, [&] { return totals_in(root, ShortPath::of(path), 0, walk); });
  totals.failure = walk.failure();
  return totals;
}

}  // namespace

DirTotals dir_totals(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return {};
  const std::string raw(path);
  return totals_of_entry(AT_FDCWD, raw.c_str(), path);
}

DirTotals dir_totals_at(int folder, std::string_view name, std::string_view path) {
  if (!plain_component(name) || path.find('\0') != std::string_view::npos) return {};
  const std::string raw(name);
  return totals_of_entry(folder, raw.c_str(), path);
}

}  // namespace zelvo
