#pragma once
// The mount table as the kernel lists it in /proc/self/mountinfo, and which mounts lie inside a
// folder. The parser and the index are pure and run on any thread without blocking; the current
// table is read by the platform's half.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.hpp"

namespace zelvo {

struct MountEntry {
  std::uint64_t id = 0;
  std::uint64_t parent = 0;
  std::string point;  // the mount point, its escapes (\040 and the like) decoded
};

// One entry per well-formed line; a line without the leading fields it needs is skipped. Pure.
std::vector<MountEntry> parse_mountinfo(std::string_view text);

// A parsed table made ready for many questions: each one then costs a search among the mount
// points and a look at the mounts found below the folder, never a pass over the whole table.
class MountIndex {
 public:
  MountIndex() = default;
  explicit MountIndex(std::vector<MountEntry> table);
  // The first mount, in table order, whose mount point lies strictly inside `folder` (absolute,
  // its links resolved) and that is mounted, directly or through other mounts, on `folder_mount`,
  // the mount the folder itself is on. With `by_path_only` (no mount ids from the system) the
  // mount point alone decides. Pure.
  std::optional<std::string> inside(std::string_view folder, std::uint64_t folder_mount, bool by_path_only) const;
  std::size_t size() const { return table_.size(); }
  // The mounts mounted directly on the mount `id`, in table order. Pure.
  std::vector<const MountEntry*> children_of(std::uint64_t id) const;
  // Whether the mount `id` is `ancestor` or mounted, directly or through others, on it. Pure.
  bool descends_from(std::uint64_t id, std::uint64_t ancestor) const;

 private:
  std::vector<MountEntry> table_;
  std::unordered_map<std::uint64_t, std::size_t> by_id_;
  std::unordered_multimap<std::uint64_t, std::size_t> by_parent_;
  std::vector<std::size_t> by_point_;  // table indices in the byte order of their mount points
};

// The same question of a table read once. Pure.
std::optional<std::string> mount_inside(const std::vector<MountEntry>& table, std::string_view folder,
                                        std::uint64_t folder_mount, bool by_path_only);

// The question asked of the table as it is now. The table is read whole and kept; it is read
// again when the kernel says it changed since (one poll of the open table otherwise), after a
// fork, in another mount namespace, and when a mount on the folder's own mount is no longer at the
// place the kept table gives: the kernel marks no change when a folder holding a mount is renamed,
// so each of those places is looked at again (one stat each). A table that cannot be read whole is an error,
// never taken for the part that was read. Blocks while the table is read; runs on the blocking
// pool (any thread but the main one). Safe to call from several threads at once.
Result<std::optional<std::string>> current_mount_inside(std::string_view folder, std::uint64_t folder_mount,
                                                        bool by_path_only);

// How much of the table is read before it counts as not read whole (far beyond any real table).
// Only tests lower it.
inline constexpr std::size_t kMountTableLimit = std::size_t{512} << 20;
void limit_mount_table_for_tests(std::size_t bytes);

}  // namespace zelvo
