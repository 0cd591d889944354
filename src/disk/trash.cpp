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
    // Measured first, through the entry that was reached: "link/" moves the link, so the link is
    // what is measured, and an entry that took the name since is not. The move then checks that
    // this same entry is what arrived in the Trash.
    const DirTotals measured = dir_totals_held(item->entry_fd(), item->path());
    if (measured.failure != WalkFailure::kNone) {
      return failed(std::string(kTrashLeadIn) + "the item could not be measured: " +
                    std::string(failure_text(measured.failure)));
    }
    auto moved = move(*item);
    if (!moved) return failed(moved.error());
    total += measured.size;
  }
  return total;
}

}  // namespace zelvo
