/*
 * Decides, for each listed entry, whether it is a file with its allocated size, a folder held open
 * within the walk's descriptor budget, a folder reached by path from its open ancestor, or one
 * that cannot be listed. list_folder opens a path-addressed folder only for the time of its
 * listing. ShortPath carries a path only while it is short enough to match the skip list, and
 * Trail builds an unreadable folder's text only when asked.
 */
#include "disk/walk_plan.hpp"

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "platform/skip_list.hpp"

namespace zelvo::walking {
namespace {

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
  // errno 0 means the budget refused; that and a descriptor shortage both fall back to walking by
  // path, while any other error refuses the folder.
  return errno == 0 || out_of_descriptors(errno) ? Opened::kNoDescriptor : Opened::kRefused;
}

// A folder the walk cannot keep open is walked by its path from `dir`'s open ancestor; one whose
// path would grow too long there is opened anyway.
Probe by_path(const Folder& dir, const char* path, Walk& walk) {
  Probe p;
  // A short path borrows the ancestor's descriptor with a prefix and holds none; a longer one must
  // be opened, and only errors other than absence or shortage mark it unlistable.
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

}  // namespace

bool list_folder(const Folder& f, Listing& out, Walk& walk) {
  // An empty prefix means the base is this folder's own open descriptor.
  if (f.prefix.empty()) {
    read_listing(f.base, out);
    return true;
  }
  const WalkFd fd = WalkFd::needed(f.base, f.prefix.c_str(), walk);
  if (!fd) return false;
  read_listing(fd.get(), out);
  return true;
}

ListedId folder_id(const Folder& f) { return listed_id_at(f.base, f.prefix.c_str()); }

std::string Trail::text() const {
  std::vector<std::string_view> names;
  for (const Trail* t = this; t; t = t->up) names.push_back(t->name);
  // Names are collected leaf first, so the root is last: a root "/a" with child "b" gives "/a/b".
  std::string out(names.back());
  for (auto it = names.rbegin() + 1; it != names.rend(); ++it) out = join_path(out, *it);
  return lossy_utf8(out);
}

ShortPath ShortPath::of(std::string_view path) {
  ShortPath p;
  if (path.size() <= skip_lists::kLongestEntry) {
    p.known = true;
    p.text = path;
  }
  return p;
}

ShortPath ShortPath::child(std::string_view name) const {
  // A child past kLongestEntry gets an unknown ShortPath, and nothing below it is checked against
  // the skip list.
  const std::size_t separator = text.empty() || text.back() == '/' ? 0 : 1;
  if (!known || text.size() + separator + name.size() > skip_lists::kLongestEntry) return {};
  return of(join_path(text, name));
}

bool ShortPath::skipped() const { return known && should_skip(text); }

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
  // The one metadata read of the entry: it also gives the identity a view lists it with.
  EntryMeta st;
  if (!read_entry(dir.base, path, st)) {
    // A vanished entry leaves the probe neither denied nor any kind.
    p.denied = errno != ENOENT;
    return p;
  }
  p.id = listed_id_of(st);
  if (!S_ISDIR(st.mode)) {
    p.kind = Probe::kFile;
    p.size = st.blocks * 512;
    return p;
  }
  // A folder not typed DT_DIR by the listing is opened only after the read shows it is one.
  if (type != DT_DIR) {
    opened = open_kept(dir, path, walk, p);
    if (opened == Opened::kYes) return p;
    if (opened == Opened::kGone) return {};
  }
  if (opened == Opened::kNoDescriptor) {
    Probe q = by_path(dir, path, walk);
    q.id = p.id;
    return q;
  }
  p.kind = Probe::kUnlistable;
  return p;
}

}  // namespace zelvo::walking
