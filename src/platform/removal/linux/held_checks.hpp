#pragma once
// Linux only. How the Linux half opens what it passes and holds, and the checks its mover makes
// again right before and right after the rename.
#include <fcntl.h>

#include <cstdint>

#include "platform/removal/held_item.hpp"

namespace zelvo {

// Never through a link.
namespace no_follow {
// A folder on the way is only passed through: search permission is all it needs.
inline constexpr int kPass = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
inline constexpr int kFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The entry itself, held without opening it.
inline constexpr int kEntry = O_PATH | O_NOFOLLOW | O_CLOEXEC;
}  // namespace no_follow

// The item is still where it was reached: its parent path, opened again from the root without
// following a link, leads to the held folder, so that path (checked to lie outside every Trash at
// the reach) is still the item's. Otherwise `moved`. Blocks for one open per folder of the path;
// runs on the blocking pool.
Removal<Done> still_where_reached(const HeldItem& item);

// The reached entry holds no mount point of another file system (from the mount table, never by
// walking into it), and is none itself; a table that cannot be read whole refuses. Blocks (a
// read of the mount table when the kernel says it changed); runs on the blocking pool.
Removal<Done> holds_no_mount(const HeldItem& item);

// The same for the entry `fd` (a folder or anything else) lying at `path` on the mount `mount`.
Removal<Done> holds_no_mount(int fd, const std::string& path, mode_t mode, std::uint64_t mount);

// Which mount an open file lies on: the kernel's mount id, or, where it has none, the device
// number with the top bit set. Blocks for one stat; any thread.
std::uint64_t mount_id(int fd);

// Whether two open descriptors stand for the same entry as the file system numbers it now.
// Blocks for two stats; any thread.
bool same_entry_now(int a, int b);

}  // namespace zelvo
