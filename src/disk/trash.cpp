#include "disk/trash.hpp"

#include "disk/tree.hpp"

namespace zelvo {

Result<std::uint64_t> delete_to_trash(const std::vector<std::string>& paths) {
  return delete_to_trash(paths, [](const HeldItem& item) { return move_to_trash(item); });
}

Result<std::uint64_t> delete_to_trash(const std::vector<std::string>& paths, const MoveOne& move) {
  std::uint64_t total = 0;
  for (const auto& path : paths) {
    auto failed = [&path](const std::string& why) { return Error{"Failed to trash " + path + ": " + why}; };
    auto item = reach_item(path);
    if (!item) return failed(item.error());
    if (!item->exists()) return failed(std::string(kTrashLeadIn) + "the item does not exist");
    // Measured first, through the folder the move goes from: "link/" moves the link, so the link
    // is what is measured.
    const std::uint64_t size = dir_totals_at(item->folder(), item->name(), item->path()).size;
    auto moved = move(*item);
    if (!moved) return failed(moved.error());
    total += size;
  }
  return total;
}

}  // namespace zelvo
