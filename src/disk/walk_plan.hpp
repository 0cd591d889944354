#pragma once
// One folder's entries as units of parallel work: a folder reached open or by path from an open
// ancestor, each entry probed (opened or its metadata read), subfolders and chunks of files spread
// over the walk's threads.
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <vector>

#include "disk/listed_item.hpp"
#include "disk/walk_budget.hpp"
#include "platform/listing.hpp"

namespace zelvo::walking {

// The longest relative path handed to the system (which takes 4096 bytes): a folder deeper than
// this below its nearest open ancestor is opened whatever the budget says. Only the parallel walk
// reaches folders by path, so such opens are bounded by its levels, not by the tree's depth.
constexpr std::size_t kMaxRelativePath = 3072;
// Files of one folder are read in chunks of this many entries, each a unit of parallel work;
// every subfolder is a unit of its own.
constexpr std::size_t kFileChunk = 32;

inline std::uint64_t allocated(const struct stat& st) { return static_cast<std::uint64_t>(st.st_blocks) * 512; }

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

// False when the folder could not be opened for listing.
bool list_folder(const Folder& f, Listing& out, Walk& walk);

// Where a folder lies, for naming it when it cannot be read: its name under the folder above, up
// to the walk's root, whose name is its whole path. Lives on the stack as the walk goes down, so
// no path is joined unless a folder has to be named.
struct Trail {
  const Trail* up = nullptr;
  std::string_view name;

  std::string text() const;
};

// The path of a folder while it is short enough that it or its children could be in the skip
// list; longer paths are never compared.
struct ShortPath {
  bool known = false;
  std::string text;

  static ShortPath of(std::string_view path);
  ShortPath child(std::string_view name) const;
  bool skipped() const;
};

// What one entry turned out to be when its metadata was read, or its folder opened.
struct Probe {
  enum Kind { kAbsent, kFile, kFolder, kUnlistable } kind = kAbsent;
  std::uint64_t size = 0;  // kFile
  Folder folder;           // kFolder
  bool denied = false;     // kAbsent: there, but its metadata could not be read
  ListedId id;             // from the metadata read, where there was one (never for a folder opened)
};

// The identity of a folder the walk holds: one metadata read of it, asked only for folders that
// a view may list.
ListedId folder_id(const Folder& f);

// A folder the listing reports as such is opened, not stat'ed: opening tells a vanished entry from
// one that cannot be listed. Everything else costs one metadata read relative to the folder.
Probe probe(const Folder& dir, const char* name, unsigned char type, Walk& walk);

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

// Lists a folder into `ls`, calls prepare(units of parallel work), then probes the entries in
// parallel, skipped ones left out: f(unit, entry index, name, the entry's short path, probe).
// False when the folder could not be read whole: not listed, or entries whose metadata it keeps
// from this user (listing without search permission). Those entries are left out.
template <class Prepare, class F>
bool walk_entries(const Folder& dir, const ShortPath& here, Walk& walk, Listing& ls, Prepare&& prepare, F&& f) {
  const bool listed = list_folder(dir, ls, walk);
  const Plan plan(ls);
  prepare(plan.units());
  std::atomic<bool> denied{false};
  plan.run([&](std::size_t u, std::size_t i) {
    if (walk.failed()) return;  // its totals are no answer anyway: give the descriptors back
    const std::string_view name = ls.name(i);
    const ShortPath there = here.child(name);
    if (there.skipped()) return;
    Probe p = probe(dir, ls.c_name(i), ls.entries[i].type, walk);
    if (p.denied) {
      denied.store(true, std::memory_order_relaxed);
      return;
    }
    f(u, i, name, there, std::move(p));
  });
  return listed && !denied.load(std::memory_order_relaxed);
}

}  // namespace zelvo::walking
