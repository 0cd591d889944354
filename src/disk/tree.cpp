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
#include <tbb/task_arena.h>
#include <thread>

#include "platform/fd.hpp"
#include "platform/listing.hpp"
#include "platform/paths.hpp"
#include "platform/skip_list.hpp"
#include "platform/text.hpp"

namespace zelvo {
namespace {

// Folders nested deeper than this below a walk's root are summed by the sequential walker, whose
// stack lives on the heap and which keeps only a few folders open, so no chain of folders can
// exhaust the thread's stack or the process's descriptors.
constexpr unsigned kParallelLevels = 48;
// The sequential walker reopens folders by a path relative to an ancestor it keeps open; it keeps
// a new one open every this many levels, or sooner when the relative path grows long.
constexpr unsigned kAnchorEvery = 64;
constexpr std::size_t kAnchorPathBytes = 2048;
// The longest relative path handed to the system (which takes 4096 bytes): a folder deeper than
// this below its nearest open ancestor is opened whatever the budget says.
constexpr std::size_t kMaxRelativePath = 3072;
// Files of one folder are read in chunks of this many entries, each a unit of parallel work;
// every subfolder is a unit of its own.
constexpr std::size_t kFileChunk = 32;
// How long an open that must succeed waits for descriptors to be given back.
constexpr std::chrono::seconds kDescriptorWait{10};

std::uint64_t allocated(const struct stat& st) { return static_cast<std::uint64_t>(st.st_blocks) * 512; }

int open_folder(int base, const char* rel) {
  return ::openat(base, rel, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
}

bool out_of_descriptors(int err) { return err == EMFILE || err == ENFILE; }

// For an open that cannot be put off (a listing, a walk's root): while the process is out of
// descriptors, the other threads of the walks are about to give some back.
int open_waiting(int base, const char* rel) {
  const auto give_up = std::chrono::steady_clock::now() + kDescriptorWait;
  for (;;) {
    const int fd = open_folder(base, rel);
    if (fd >= 0 || !out_of_descriptors(errno) || std::chrono::steady_clock::now() > give_up) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    errno = EMFILE;
  }
}

// Descriptors that walks keep open while they work below a folder, across every walk at once. A
// walk keeps a folder open only while the count is under its budget, leaving the rest of the
// process's limit for listings, the other threads' roots and everything else the program opens;
// past it, folders are reached by path from their nearest open ancestor. So running out of
// descriptors never makes a folder look empty.
std::atomic<long> g_held{0};

struct Walk {
  long budget = 0;

  static Walk start() {
    struct rlimit lim {};
    long soft = 1L << 20;
    if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
      soft = static_cast<long>(std::min<rlim_t>(lim.rlim_cur, soft));
    }
    const long reserve = 64 + 2L * tbb::this_task_arena::max_concurrency();
    return Walk{soft > 2 * reserve ? soft - reserve : soft / 2};
  }
};

// One descriptor counted against the budget while it lives.
class Ticket {
 public:
  Ticket() = default;
  static Ticket take(const Walk& walk) {
    if (g_held.fetch_add(1, std::memory_order_relaxed) < walk.budget) return Ticket(true);
    g_held.fetch_sub(1, std::memory_order_relaxed);
    return {};
  }
  // Counted even past the budget, for the rare folder that has to be kept open.
  static Ticket forced() {
    g_held.fetch_add(1, std::memory_order_relaxed);
    return Ticket(true);
  }
  Ticket(Ticket&& other) noexcept : held_(std::exchange(other.held_, false)) {}
  Ticket& operator=(Ticket&& other) noexcept {
    std::swap(held_, other.held_);
    return *this;
  }
  ~Ticket() {
    if (held_) g_held.fetch_sub(1, std::memory_order_relaxed);
  }
  explicit operator bool() const { return held_; }

 private:
  explicit Ticket(bool held) : held_(held) {}
  bool held_ = false;
};

// A folder being walked. Its entries are reached relative to `base`, under `prefix` when the
// folder is not open itself (then `base` is its nearest open ancestor, which stays open while
// the walk is below it).
struct Folder {
  Ticket ticket;
  UniqueFd own;
  int base = -1;
  std::string prefix;  // "" when `base` is the folder itself; never ends in "/"

  static Folder opened(Ticket ticket, int fd) { return Folder{std::move(ticket), UniqueFd(fd), fd, {}}; }

  // The path of entry `name` relative to `base`.
  const char* at(const char* name, std::string& scratch) const {
    if (prefix.empty()) return name;
    scratch.assign(prefix).append("/").append(name);
    return scratch.c_str();
  }
};

void list_folder(const Folder& f, Listing& out) {
  if (f.prefix.empty()) {
    read_listing(f.base, out);
    return;
  }
  const UniqueFd fd(open_waiting(f.base, f.prefix.c_str()));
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
  Ticket ticket = Ticket::take(walk);
  if (!ticket) return Opened::kNoDescriptor;
  const int fd = open_folder(dir.base, path);
  if (fd >= 0) {
    out.kind = Probe::kFolder;
    out.folder = Folder::opened(std::move(ticket), fd);
    return Opened::kYes;
  }
  if (errno == ENOENT) return Opened::kGone;
  return out_of_descriptors(errno) ? Opened::kNoDescriptor : Opened::kRefused;
}

// A folder the walk cannot keep open is walked by its path from `dir`'s open ancestor; one whose
// path would grow too long there is opened anyway.
Probe by_path(const Folder& dir, const char* path) {
  Probe p;
  if (std::strlen(path) <= kMaxRelativePath) {
    p.kind = Probe::kFolder;
    p.folder.base = dir.base;
    p.folder.prefix = path;
    return p;
  }
  const int fd = open_waiting(dir.base, path);
  if (fd >= 0) {
    p.kind = Probe::kFolder;
    p.folder = Folder::opened(Ticket::forced(), fd);
  } else if (errno != ENOENT) {
    p.kind = Probe::kUnlistable;
  }
  return p;
}

// A folder the listing reports as such is opened, not stat'ed: opening tells a vanished entry from
// one that cannot be listed. Everything else costs one metadata read relative to the folder.
Probe probe(const Folder& dir, const char* name, unsigned char type, const Walk& walk) {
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
  if (opened == Opened::kNoDescriptor) return by_path(dir, path);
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

DirTotals deep_totals(const Folder& root, const Walk& walk);

// Lists a folder into `ls`, calls prepare(units of parallel work), then probes the entries in
// parallel, skipped ones left out: f(unit, entry index, name, the entry's short path, probe).
template <class Prepare, class F>
void walk_entries(const Folder& dir, const ShortPath& here, const Walk& walk, Listing& ls, Prepare&& prepare, F&& f) {
  list_folder(dir, ls);
  const Plan plan(ls);
  prepare(plan.units());
  plan.run([&](std::size_t u, std::size_t i) {
    const std::string_view name = ls.name(i);
    const ShortPath there = here.child(name);
    if (there.skipped()) return;
    f(u, i, name, there, probe(dir, ls.c_name(i), ls.entries[i].type, walk));
  });
}

// Totals of everything below a folder, `level` folders below the walk's root.
DirTotals totals_in(const Folder& dir, const ShortPath& here, unsigned level, const Walk& walk) {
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

// The same totals without recursion, for folders nested too deep for the parallel walk. Paths
// there are far longer than any skip-list entry, so none is compared.
DirTotals deep_totals(const Folder& root, const Walk& walk) {
  struct Frame {
    Ticket ticket;       // an anchor this frame keeps open, counted...
    UniqueFd own;        // ...and closed when the frame ends
    int base = -1;       // children are opened relative to this folder...
    std::string prefix;  // ...under this relative path ("" or ending in "/")
    unsigned since_anchor = 0;
    Listing ls;
    std::vector<std::uint32_t> folders;
    std::size_t next = 0;
  };
  DirTotals acc;

  // Lists an open folder, adds its files, and notes its subfolders for later.
  auto enter = [&acc](Frame& f, int fd) {
    read_listing(fd, f.ls);
    for (std::size_t i = 0; i < f.ls.size(); ++i) {
      if (f.ls.entries[i].type == DT_DIR) {
        f.folders.push_back(static_cast<std::uint32_t>(i));
        continue;
      }
      struct stat st;
      if (::fstatat(fd, f.ls.c_name(i), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        f.folders.push_back(static_cast<std::uint32_t>(i));
        continue;
      }
      acc.size += allocated(st);
      acc.file_count += 1;
      acc.cats.add_file(category_of(f.ls.name(i)), allocated(st));
    }
  };

  std::vector<Frame> stack;
  {
    Frame& first = stack.emplace_back();
    first.base = root.base;
    if (root.prefix.empty()) {
      enter(first, root.base);
    } else {
      first.prefix = root.prefix + "/";
      const UniqueFd fd(open_waiting(root.base, root.prefix.c_str()));
      if (fd) enter(first, fd.get());
    }
  }
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.folders.size()) {
      stack.pop_back();
      continue;
    }
    const std::size_t i = top.folders[top.next++];
    std::string rel = top.prefix + top.ls.c_name(i);
    const int base = top.base;
    const unsigned since = top.since_anchor + 1;
    UniqueFd fd(open_waiting(base, rel.c_str()));
    if (!fd) {
      // Replaced by something that is not a folder since the listing: count it as what it is now.
      struct stat st;
      if (errno != ENOENT && ::fstatat(base, rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
        acc.size += allocated(st);
        acc.file_count += 1;
        acc.cats.add_file(category_of(top.ls.name(i)), allocated(st));
      }
      continue;
    }
    Frame child;
    enter(child, fd.get());
    // A new anchor when the budget allows; without one the relative path grows, up to what the
    // system takes.
    Ticket anchor;
    if (since >= kAnchorEvery || rel.size() > kAnchorPathBytes) {
      anchor = rel.size() > kMaxRelativePath ? Ticket::forced() : Ticket::take(walk);
    }
    if (anchor) {
      child.ticket = std::move(anchor);
      child.base = fd.get();
      child.own = std::move(fd);
    } else {
      child.base = base;
      child.prefix = std::move(rel);
      child.prefix.push_back('/');
      child.since_anchor = since;
    }
    stack.push_back(std::move(child));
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
             unsigned depth, const Walk& walk) {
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

// A walk is one isolated region of the pool: a thread waiting inside it only ever runs this walk's
// work on top of its stack, never another walk's or its caller's other work.
template <class F>
auto walk_isolated(F&& f) {
  return tbb::this_task_arena::isolate(std::forward<F>(f));
}

std::string node_name(std::string_view path, const std::string& path_text) {
  const auto last = final_component(path);
  return last ? lossy_utf8(*last) : path_text;
}

// A walk's root, opened whatever the budget says: every walk needs its own.
std::optional<Folder> open_root(const std::string& path) {
  const int fd = open_waiting(AT_FDCWD, path.c_str());
  if (fd < 0) return std::nullopt;
  return Folder::opened(Ticket::forced(), fd);
}

}  // namespace

bool should_skip(std::string_view path) { return skip_lists::listed(path, walk_skip_list()); }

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
    return Tree{summary_node(std::move(name), std::move(path_text), t), t.cats};
  }
  const auto root = open_root(raw);
  if (!root) return Tree{summary_node(std::move(name), std::move(path_text), {}), {}};
  const Walk walk = Walk::start();
  return walk_isolated(
      [&] { return tree_in(*root, std::move(name), std::move(path_text), ShortPath::of(path), 0, depth, walk); });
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
  const int fd = open_waiting(base, rel);
  if (fd < 0) return {};
  const Folder root = Folder::opened(Ticket::forced(), fd);
  const Walk walk = Walk::start();
  return walk_isolated([&] { return totals_in(root, ShortPath::of(path), 0, walk); });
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
