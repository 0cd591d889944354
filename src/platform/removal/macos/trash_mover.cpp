// macOS only: the Finder moves the item, so it can be put back from the Trash.
#include "base/may_block.hpp"
#include "platform/removal/macos/trash_command.hpp"
#include "platform/removal/trash_mover.hpp"

namespace zelvo {

Removal<Done> move_to_trash(const HeldItem& item) {
  ZELVO_MAY_BLOCK();
  if (auto same = still_the_same(item); !same) return same;
  return macos::run_finder_trash(item.path());
}

}  // namespace zelvo
