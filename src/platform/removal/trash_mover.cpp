// What both halves share.
#include "platform/removal/trash_mover.hpp"

namespace zelvo {

Removal<Done> move_to_trash(std::string_view path) {
  auto item = reach_item(path);
  if (!item) return item.failure();
  return move_to_trash(*item);
}

}  // namespace zelvo
