#pragma once
// The mount table as the kernel lists it in /proc/self/mountinfo, and which mounts lie inside a
// folder. Pure: the parser takes the file's bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

struct MountEntry {
  std::uint64_t id = 0;
  std::uint64_t parent = 0;
  std::string point;  // the mount point, its escapes (\040 and the like) decoded
};

// One entry per well-formed line; a line without the leading fields it needs is skipped.
std::vector<MountEntry> parse_mountinfo(std::string_view text);

// The first mount whose mount point lies strictly inside `folder` (absolute, its links resolved)
// and that is mounted, directly or through other mounts, on `folder_mount`, the mount the folder
// itself is on. With `by_path_only` (no mount ids from the system) the mount point alone decides.
std::optional<std::string> mount_inside(const std::vector<MountEntry>& table, std::string_view folder,
                                        std::uint64_t folder_mount, bool by_path_only);

}  // namespace zelvo
