#include "disk/tree.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "disk/deep_walk.hpp"
#include "disk/walk_budget.hpp"
#include "disk/walk_plan.hpp"
#include "platform/listing.hpp"
#include "platform/removal/resolve.hpp"

namespace zelvo {
namespace {

using namespace walking;

// Folders nested deeper than this below a walk's root are summed by the sequential walker, whose
// stack lives on the heap and which holds one folder open whatever the depth, so no chain of
// folders can exhaust the thread's stack or the process's descriptors.
constexpr unsigned kParallelLevels = 48;

// Totals of everything below a folder, `level` folders below the walk's root.
DirTotals totals_in(const Folder& dir, const ShortPath& here, const Trail& trail, unsigned level, Walk& walk) {
  Listing ls;
  std::vector<DirTotals> parts;
  const auto prepare = [&](std::size_t units) { parts.resize(units); };
  const bool whole = walk_entries(dir, here, walk, ls, prepare, [&](std::size_t u, std::size_t, std::string_view name,
                                                                    const ShortPath& there, const Probe& p) {
    DirTotals& acc = parts[u];
    if (p.kind == Probe::kFile) {
      acc.add_file(category_of(name), p.size);
    } else if (p.kind == Probe::kFolder) {
      const Trail below{&trail, name};
      acc += level + 1 < kParallelLevels ? totals_in(p.folder, there, below, level + 1, walk) : deep_totals(p.folder, walk);
    } else if (p.kind == Probe::kUnlistable) {
      walk.note_unreadable([&] { return Trail{&trail, name}.text(); });
    }
  });
  if (!whole) walk.note_unreadable([&] { return trail.text(); });
  DirTotals sum;
  for (const auto& part : parts) sum += part;
  return sum;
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

// Where a folder of the walk lies towards the Trashes, for marking what it holds: its final name
// as bytes and its standing; no rule when the walk marks nothing.
struct Place {
  const TrashRule* rule = nullptr;
  std::string_view raw_name;
  TrashStanding standing;

  Place of(std::string_view entry) const {
    if (!rule) return {};
    return {rule, entry, rule->standing_of_entry(standing, raw_name, entry)};
  }
};

// One entry's result, kept in its listing slot until the folder's children are chosen. Files get
// their texts only if they survive pruning.
struct Slot {
  std::uint64_t size = 0;
  enum : unsigned char { kNone, kFile, kFolder } kind = kNone;
  unsigned char category = kOtherCategory;
  std::unique_ptr<Tree> folder;
  ListedId id;  // a file's
};

// A folder's identity costs a metadata read of its own (the walk opens folders, it does not read
// their metadata), so only a folder its parent may list among its children gets one.
bool may_be_listed(const Node& folder) { return folder.size >= kMinChildSize || folder.unreadable; }

Tree tree_in(const Folder& dir, std::string name, std::string path, const ShortPath& here, unsigned level,
             unsigned depth, Walk& walk, const Place& place);

// The slot of one entry of a folder whose tree is built, `path` and `place` being the folder's.
void fill_slot(Slot& s, std::string_view entry, const ShortPath& there, const Probe& p, const std::string& path,
               unsigned level, unsigned depth, Walk& walk, const Place& place) {
  if (p.kind == Probe::kFile) {
    s.kind = Slot::kFile;
    s.size = p.size;
    s.category = static_cast<unsigned char>(category_of(entry));
    s.id = p.id;
    return;
  }
  if (p.kind == Probe::kAbsent) return;
  std::string child_name = lossy_utf8(entry);
  std::string child_path = join_path(path, child_name);
  const Place child = place.of(entry);
  if (p.kind == Probe::kUnlistable) {
    walk.note_unreadable([&] { return child_path; });
    s.folder = std::make_unique<Tree>(Tree{summary_node(std::move(child_name), std::move(child_path), {}), {}});
    s.folder->node.unreadable = true;
    s.folder->node.id = p.id;
  } else {
    if (depth == 1) {
      const Trail below{nullptr, child_path};
      const DirTotals t =
          level + 1 < kParallelLevels ? totals_in(p.folder, there, below, level + 1, walk) : deep_totals(p.folder, walk);
      s.folder = std::make_unique<Tree>(Tree{summary_node(std::move(child_name), std::move(child_path), t), t.cats});
    } else {
      s.folder = std::make_unique<Tree>(
          tree_in(p.folder, std::move(child_name), std::move(child_path), there, level + 1, depth - 1, walk, child));
    }
    // Read once the folder is walked and still held: what the walk measured is what it names.
    if (may_be_listed(s.folder->node)) s.folder->node.id = folder_id(p.folder);
  }
  s.folder->node.in_trash = child.standing.in;
  s.kind = Slot::kFolder;
  s.size = s.folder->node.size;
}

// The folder's node from its slots: totals of all, children the largest (and the unreadable).
Tree assemble(std::string name, std::string path, bool whole, std::vector<Slot>& slots, const Listing& ls, Walk& walk,
              const Place& place) {
  Tree out;
  Node& node = out.node;
  node.name = std::move(name);
  node.path = std::move(path);
  node.is_dir = true;
  node.in_trash = place.standing.in;
  if (!whole) {
    node.unreadable = true;
    walk.note_unreadable([&] { return node.path; });
  }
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
    if (s.size >= kMinChildSize || (s.kind == Slot::kFolder && s.folder->node.unreadable)) {
      kept.push_back(static_cast<std::uint32_t>(i));
    }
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
    leaf.in_trash = place.of(ls.name(i)).standing.in;
    leaf.id = s.id;
    node.children.push_back(std::move(leaf));
  }
  return out;
}

// The node of an open folder with `depth` > 0 levels of children to build.
Tree tree_in(const Folder& dir, std::string name, std::string path, const ShortPath& here, unsigned level,
             unsigned depth, Walk& walk, const Place& place) {
  Listing ls;
  std::vector<Slot> slots;
  const auto prepare = [&](std::size_t) { slots.resize(ls.size()); };
  const bool whole = walk_entries(dir, here, walk, ls, prepare, [&](std::size_t, std::size_t i, std::string_view entry,
                                                                    const ShortPath& there, const Probe& p) {
    fill_slot(slots[i], entry, there, p, path, level, depth, walk, place);
  });
  return assemble(std::move(name), std::move(path), whole, slots, ls, walk, place);
}

std::string node_name(std::string_view path, const std::string& path_text) {
  const auto last = final_component(path);
  return last ? lossy_utf8(*last) : path_text;
}

}  // namespace

std::optional<Tree> build_tree(std::string_view path, unsigned depth, const TrashRule* rule) {
  if (should_skip(path) || path.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string raw(path);
  EntryMeta st;
  if (!read_entry(AT_FDCWD, raw.c_str(), st)) return std::nullopt;
  const ListedId root_id = listed_id_of(st);
  // The root as a move of it would find it: its parent resolved, its own name not (a root that is a
  // link is a leaf). The walk below follows no link, so each entry's place is its folder's and name.
  std::string where;
  std::string listed;
  Place place;
  bool root_in = false;
  if (rule) {
    auto resolved = trash_target(path);
    where = resolved ? std::move(*resolved) : raw;
    root_in = rule->standing_of(where).in;
    // A root that is a link ("link/") is walked where it leads: its entries lie there.
    struct stat own;
    if (S_ISDIR(st.mode) && ::lstat(where.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
      auto target = canonical_path(raw);
      if (target) listed = std::move(*target);
    }
    const std::string& base = listed.empty() ? where : listed;
    place = {rule, final_component(base).value_or(std::string_view()), rule->standing_of(base)};
  }

  std::string path_text = lossy_utf8(path);
  std::string name = node_name(path, path_text);
  if (!S_ISDIR(st.mode)) {
    Tree leaf;
    leaf.node.id = root_id;
    leaf.node.size = st.blocks * 512;
    leaf.node.file_count = 1;
    leaf.node.category = category_of(name);
    leaf.cats.add_file(static_cast<unsigned>(leaf.node.category), leaf.node.size);
    leaf.node.name = std::move(name);
    leaf.node.path = std::move(path_text);
    leaf.node.in_trash = root_in;
    return leaf;
  }
  if (depth == 0) {
    const DirTotals t = dir_totals(path);
    Tree tree{summary_node(std::move(name), std::move(path_text), t), t.cats, t.failure};
    tree.node.in_trash = root_in;
    tree.node.id = root_id;
    return tree;
  }
  Walk walk;
  // A walk's root is opened whatever the budget says: every walk needs its own.
  const Folder root = Folder::opened(WalkFd::needed(AT_FDCWD, raw.c_str(), walk));
  if (!root.own) {
    const int err = errno;
    Tree tree{summary_node(std::move(name), std::move(path_text), {}), {}, walk.failure()};
    tree.node.in_trash = root_in;
    tree.node.id = root_id;
    if (err != ENOENT) {
      tree.node.unreadable = true;
      walk.note_unreadable([&] { return tree.node.path; });
    }
    tree.unreadable = walk.unreadable();
    return tree;
  }
  Tree tree = walk_isolated(walk,
      [&] { return tree_in(root, std::move(name), std::move(path_text), ShortPath::of(path), 0, depth, walk, place); });
  tree.node.in_trash = root_in;
  tree.failure = walk.failure();
  tree.unreadable = walk.unreadable();
  tree.node.id = root_id;
  return tree;
}

namespace {

// The totals of the entry `rel` of the open folder `base` (AT_FDCWD for a plain path; the entry
// `base` itself for ""); `path` is its whole path, for the skip list and the category of a file.
DirTotals totals_of_entry(int base, const char* rel, std::string_view path) {
  if (should_skip(path)) return {};
  struct stat st;
  const bool self = rel[0] == '\0';
  if (::fstatat(base, rel, &st, AT_SYMLINK_NOFOLLOW | (self ? AT_EMPTY_PATH : 0)) != 0) return {};
  if (self) rel = ".";
  if (!S_ISDIR(st.st_mode)) {
    DirTotals t;
    const auto last = final_component(path);
    t.add_file(last ? category_of(*last) : kOtherCategory, allocated(st));
    return t;
  }
  Walk walk;
  const Folder root = Folder::opened(WalkFd::needed(base, rel, walk));
  if (!root.own) {
    const int err = errno;
    DirTotals none{0, 0, {}, walk.failure()};
    if (err != ENOENT && !walk.failed()) none.unreadable = 1;
    return none;
  }
  const Trail trail{nullptr, path};
  DirTotals totals = walk_isolated(walk, [&] { return totals_in(root, ShortPath::of(path), trail, 0, walk); });
  totals.failure = walk.failure();
  totals.unreadable = walk.unreadable().count;
  return totals;
}

}  // namespace

DirTotals dir_totals(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return {};
  const std::string raw(path);
  return totals_of_entry(AT_FDCWD, raw.c_str(), path);
}

DirTotals dir_totals_held(int entry, std::string_view path) {
  if (entry < 0 || path.find('\0') != std::string_view::npos) return {};
  return totals_of_entry(entry, "", path);
}

DirTotals dir_totals_at(int folder, std::string_view name, std::string_view path) {
  if (!plain_component(name) || path.find('\0') != std::string_view::npos) return {};
  const std::string raw(name);
  return totals_of_entry(folder, raw.c_str(), path);
}

}  // namespace zelvo
