#include "disk/tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "disk/skip_list.hpp"
#include "platform/paths.hpp"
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
// Files of one folder are read in chunks of this many entries, each a unit of parallel work;
// every subfolder is a unit of its own.
constexpr std::size_t kFileChunk = 32;
constexpr std::size_t kListBufferBytes = 64 * 1024;

std::uint64_t allocated(const struct stat& st) { return static_cast<std::uint64_t>(st.st_blocks) * 512; }

int open_folder(int base, const char* rel) {
  return ::openat(base, rel, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
}

// One folder's entries as the listing delivered them, "." and ".." left out.
struct Listing {
  struct Entry {
    std::uint32_t offset;
    std::uint16_t length;
    unsigned char type;  // DT_* from the listing; DT_UNKNOWN when the file system does not say
  };
  std::string names;  // every name NUL-terminated, for the calls relative to the folder
  std::vector<Entry> entries;

  std::size_t size() const { return entries.size(); }
  const char* c_name(std::size_t i) const { return names.data() + entries[i].offset; }
  std::string_view name(std::size_t i) const { return {c_name(i), entries[i].length}; }
};

void add_entry(Listing& out, const char* name, unsigned char type) {
  if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) return;
  const std::size_t len = std::strlen(name);
  out.entries.push_back({static_cast<std::uint32_t>(out.names.size()), static_cast<std::uint16_t>(len), type});
  out.names.append(name, len + 1);
}

// Reads the whole listing of an open folder. A failure part-way keeps what was read.
void read_listing(int fd, Listing& out) {
#ifdef __linux__
  // Read straight into a large per-thread buffer: one call per 64 KiB of entries, plus the one
  // that reports the end.
  thread_local std::unique_ptr<char[]> buffer(new char[kListBufferBytes]);
  char* buf = buffer.get();
  for (;;) {
    const long n = ::syscall(SYS_getdents64, fd, buf, kListBufferBytes);
    if (n <= 0) break;
    for (long pos = 0; pos < n;) {
      // struct linux_dirent64: u64 ino, s64 off, u16 reclen, u8 type, char name[]
      std::uint16_t reclen;
      std::memcpy(&reclen, buf + pos + 16, sizeof reclen);
      add_entry(out, buf + pos + 19, static_cast<unsigned char>(buf[pos + 18]));
      pos += reclen;
    }
  }
#else
  const int dup_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (dup_fd < 0) return;
  DIR* dir = ::fdopendir(dup_fd);
  if (!dir) {
    ::close(dup_fd);
    return;
  }
  while (const dirent* d = ::readdir(dir)) add_entry(out, d->d_name, d->d_type);
  ::closedir(dir);
#endif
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
  int fd = -1;             // kFolder: open, the caller closes it
};

// A folder the listing reports as such is opened, not stat'ed: opening tells a vanished entry from
// one that cannot be listed. Everything else costs one metadata read relative to the folder.
Probe probe(int dirfd, const char* name, unsigned char type) {
  if (type == DT_DIR) {
    const int fd = open_folder(dirfd, name);
    if (fd >= 0) return {Probe::kFolder, 0, fd};
    if (errno == ENOENT) return {};
  }
  struct stat st;
  if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (!S_ISDIR(st.st_mode)) return {Probe::kFile, allocated(st), -1};
  if (type != DT_DIR) {
    const int fd = open_folder(dirfd, name);
    if (fd >= 0) return {Probe::kFolder, 0, fd};
    if (errno == ENOENT) return {};
  }
  return {Probe::kUnlistable, 0, -1};
}

struct Closer {
  int fd;
  ~Closer() {
    if (fd >= 0) ::close(fd);
  }
};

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

DirTotals deep_totals(int root_fd);

// Totals of everything below an open folder, `level` folders below the walk's root.
DirTotals totals_in(int fd, const ShortPath& here, unsigned level) {
  Listing ls;
  read_listing(fd, ls);
  const Plan plan(ls);
  std::vector<DirTotals> parts(plan.units());
  plan.run([&](std::size_t u, std::size_t i) {
    const std::string_view name = ls.name(i);
    const ShortPath there = here.child(name);
    if (there.skipped()) return;
    const Probe p = probe(fd, ls.c_name(i), ls.entries[i].type);
    DirTotals& acc = parts[u];
    if (p.kind == Probe::kFile) {
      acc.size += p.size;
      acc.file_count += 1;
      acc.cats.add_file(category_of(name), p.size);
    } else if (p.kind == Probe::kFolder) {
      Closer closer{p.fd};
      acc += level + 1 < kParallelLevels ? totals_in(p.fd, there, level + 1) : deep_totals(p.fd);
    }
  });
  DirTotals sum;
  for (const auto& part : parts) sum += part;
  return sum;
}

// The same totals without recursion, for folders nested too deep for the parallel walk. Paths
// there are far longer than any skip-list entry, so none is compared.
DirTotals deep_totals(int root_fd) {
  struct Frame {
    int own_fd = -1;     // closed when the frame ends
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
  stack.emplace_back();
  stack.back().base = root_fd;
  enter(stack.back(), root_fd);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.folders.size()) {
      if (top.own_fd >= 0) ::close(top.own_fd);
      stack.pop_back();
      continue;
    }
    const std::size_t i = top.folders[top.next++];
    std::string rel = top.prefix + top.ls.c_name(i);
    const int base = top.base;
    const unsigned since = top.since_anchor + 1;
    const int fd = open_folder(base, rel.c_str());
    if (fd < 0) {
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
    enter(child, fd);
    if (since >= kAnchorEvery || rel.size() > kAnchorPathBytes) {
      child.own_fd = fd;
      child.base = fd;
    } else {
      ::close(fd);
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
Tree tree_in(int fd, std::string name, std::string path, const ShortPath& here, unsigned level, unsigned depth) {
  Listing ls;
  read_listing(fd, ls);
  const Plan plan(ls);
  std::vector<Slot> slots(ls.size());
  plan.run([&](std::size_t, std::size_t i) {
    const std::string_view entry = ls.name(i);
    const ShortPath there = here.child(entry);
    if (there.skipped()) return;
    const Probe p = probe(fd, ls.c_name(i), ls.entries[i].type);
    Slot& s = slots[i];
    if (p.kind == Probe::kFile) {
      s.kind = Slot::kFile;
      s.size = p.size;
      s.category = static_cast<unsigned char>(category_of(entry));
      return;
    }
    if (p.kind == Probe::kAbsent) return;
    Closer closer{p.fd};
    std::string child_name = lossy_utf8(entry);
    std::string child_path = join_path(path, child_name);
    if (p.kind == Probe::kUnlistable) {
      s.folder = std::make_unique<Tree>(Tree{summary_node(std::move(child_name), std::move(child_path), {}), {}});
    } else if (depth == 1) {
      const DirTotals t = level + 1 < kParallelLevels ? totals_in(p.fd, there, level + 1) : deep_totals(p.fd);
      s.folder = std::make_unique<Tree>(Tree{summary_node(std::move(child_name), std::move(child_path), t), t.cats});
    } else {
      s.folder = std::make_unique<Tree>(
          tree_in(p.fd, std::move(child_name), std::move(child_path), there, level + 1, depth - 1));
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

}  // namespace

bool should_skip(std::string_view path) { return skip_lists::listed(path, skip_lists::kThisPlatform); }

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
  const int fd = ::open(raw.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Tree{summary_node(std::move(name), std::move(path_text), {}), {}};
  Closer closer{fd};
  return walk_isolated([&] { return tree_in(fd, std::move(name), std::move(path_text), ShortPath::of(path), 0, depth); });
}

DirTotals dir_totals(std::string_view path) {
  if (should_skip(path) || path.find('\0') != std::string_view::npos) return {};
  const std::string raw(path);
  struct stat st;
  if (::lstat(raw.c_str(), &st) != 0) return {};
  if (!S_ISDIR(st.st_mode)) {
    DirTotals t{allocated(st), 1, {}};
    const auto last = final_component(path);
    t.cats.add_file(last ? category_of(*last) : kOtherCategory, t.size);
    return t;
  }
  const int fd = ::open(raw.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  Closer closer{fd};
  return walk_isolated([&] { return totals_in(fd, ShortPath::of(path), 0); });
}

}  // namespace zelvo
