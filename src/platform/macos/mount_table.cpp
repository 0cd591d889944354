// The Finder moves items to the Trash here and refuses what it cannot move: no table is kept.
#include "platform/mount_table.hpp"

namespace zelvo {

void limit_mount_table_for_tests(std::size_t) {}

Result<std::optional<std::string>> current_mount_inside(std::string_view, std::uint64_t, bool) {
  return std::optional<std::string>{};
}

}  // namespace zelvo
