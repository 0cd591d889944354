// macOS only: the Finder moves the item, so it can be put back from the Trash.
#include "platform/removal/macos/trash_command.hpp"
#include "platform/removal/trash_mover.hpp"

namespace zelvo {

Removal<Done> move_to_trash(const HeldItem& item) {
  if (auto same = still_the_same(item); !same) return same;
  return macos::run_finder_trash(item.path());
}

}  // namespace zelvo
