#include "disk/trash.hpp"

#include "disk/tree.hpp"
#include "platform/trash.hpp"

namespace zelvo {

Result<std::uint64_t> delete_to_trash(const std::vector<std::string>& paths) {
  return delete_to_trash(paths, move_to_trash);
}

Result<std::uint64_t> delete_to_trash(const std::vector<std::string>& paths, const MoveOne& move) {
  std::uint64_t total = 0;
  for (const auto& path : paths) {
    // Measured first (once moved, the item is no longer where the path says), and measured as
    // the facility will move it: "link/" moves the link, so the link is what is measured.
    auto item = trash_target(path);
    if (!item) return Error{"Failed to trash " + path + ": " + item.error()};
    const std::uint64_t size = dir_totals(*item).size;
    auto moved = move(path);
    if (!moved) return Error{"Failed to trash " + path + ": " + moved.error()};
    total += size;
  }
  return total;
}

}  // namespace zelvo
