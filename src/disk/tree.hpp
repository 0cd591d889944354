#pragma once
// The usage tree of a folder and the totals of a whole file tree, walked in parallel.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/categories.hpp"
#include "disk/listed_item.hpp"
#include "disk/walk_totals.hpp"
#include "platform/removal/trash_places.hpp"

namespace zelvo {

// Children smaller than this are pruned from a folder's list (their totals stay in the folder).
inline constexpr std::uint64_t kMinChildSize = 65536;
inline constexpr std::size_t kMaxChildren = 500;

// One entry of the usage tree. Sizes are allocated bytes (512-byte blocks times 512); a folder's
// own blocks never count. Texts are the path bytes with invalid UTF-8 replaced by U+FFFD.
struct Node {
  std::string name;
  std::string path;
  std::uint64_t size = 0;
  bool is_dir = false;
  std::uint64_t file_count = 0;
  std::uint64_t category = kOtherCategory;
  std::vector<Node> children;  // largest first, pruned; empty for leaves and summarised folders
  // A folder this user could not read whole (not listed, or its entries' metadata withheld):
  // what it holds is not counted. Kept among its parent's children whatever its size, so the
  // page can say so where the folder would be.
  bool unreadable = false;
  // The entry lies in a Trash (or is one), so no view offers it for removal. Set by the scan.
  bool in_trash = false;
  // The entry as the walk saw it, for a removal to check it against; unknown for a folder too
  // small to be listed among its parent's children.
  ListedId id;
};

// build_tree's result: the node and the category totals of everything below it, pruned entries
// included.
struct [[nodiscard]] Tree {
  Node node;
  Cats cats;
  WalkFailure failure = WalkFailure::kNone;
  Unreadable unreadable{};  // of the whole walk, below the depth limit too; set on the root only
};

// The tree of `path` with `depth` levels of folders carrying children (folders at the limit are
// summarised). None when the path is skipped or its own metadata cannot be read. Symbolic links
// are leaves; nothing is logged; unreadable parts count as nothing. Blocks until done. A walk
// holds a bounded number of descriptors whatever the depth; when the process stays out of them,
// the result carries the failure instead of short totals passing for the folder's. With `rule`,
// every node that lies in a Trash by it is marked `in_trash` as the walk reaches it.
[[nodiscard]] std::optional<Tree> build_tree(std::string_view path, unsigned depth, const TrashRule* rule = nullptr);

// Totals of a file or a whole folder tree, of any depth. Never fails: what cannot be read counts
// as zero; `failure` says when a shortage of descriptors left the totals short. Blocks until
// done; may be called from inside the data-parallel pool.
DirTotals dir_totals(std::string_view path);

// The same totals for the entry `name` of the open folder `folder`, reached through that folder
// and never through a path: what a removal measures is what it moves. `path` is the entry's whole
// path, for the skip list and a file's category; nothing is looked up by it.
DirTotals dir_totals_at(int folder, std::string_view name, std::string_view path);

// The same totals for the entry that `entry` (opened with O_PATH, no link followed) holds, reached
// through that descriptor alone: whatever takes the entry's name meanwhile is not measured.
DirTotals dir_totals_held(int entry, std::string_view path);

}  // namespace zelvo
