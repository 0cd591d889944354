// The macOS Trash: the Finder moves the item, so it can be put back from the Trash.
#include "base/paths.hpp"
#include "platform/macos/trash_command.hpp"
#include "platform/trash_mover.hpp"

namespace zelvo {

Result<Done> move_to_trash(const HeldItem& item) {
  if (auto same = still_the_same(item); !same) return same;
  return macos::run_finder_trash(item.path());
}

}  // namespace zelvo
