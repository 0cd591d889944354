// What both backends share.
#include "platform/trash_mover.hpp"

namespace zelvo {

Result<Done> move_to_trash(std::string_view path) {
  auto item = reach_item(path);
  if (!item) return Error{item.error()};
  return move_to_trash(*item);
}

}  // namespace zelvo
