#include "disk/delete_to_trash.hpp"

#include "base/may_block.hpp"
#include "disk/tree.hpp"

namespace zelvo {

MoveStep reach_measure_move(std::string_view path, const MoveOne& move, const CheckedItem* checked) {
  ZELVO_MAY_BLOCK();
  using Outcome = MoveStep::Outcome;
  Reach reach = reach_or_absent(path);
  if (!reach.item) return {reach.absent ? Outcome::vanished : Outcome::failed, 0, reach.item.error()};
  const HeldItem& item = *reach.item;
  if (!item.exists()) return {Outcome::vanished, 0, trash_failure("the item does not exist").text};
  if (checked && (item.path() != checked->reached || !(*item.entry() == checked->entry))) {
    return {Outcome::failed, 0, trash_failure("the item changed since it was checked").text};
  }
  // Measured first, through the entry that was reached: "link/" moves the link, so the link is
  // what is measured, and an entry that took the name since is not. The move then checks that
  // this same entry is what arrived in the Trash.
  const DirTotals measured = dir_totals_held(item.entry_fd(), item.path());
  if (measured.failure != WalkFailure::kNone) {
    return {Outcome::failed, 0,
            trash_failure("the item could not be measured: " + std::string(failure_text(measured.failure))).text};
  }
  auto moved = move(item);
  if (!moved) return {Outcome::failed, 0, moved.error()};
  return {Outcome::moved, measured.size, {}, measured.unreadable};
}

void to_json(Json& j, const Freed& freed) {
  if (freed.unreadable == 0) {
    j = freed.bytes;
  } else {
    j = Json{{"bytes", freed.bytes}, {"unreadable", freed.unreadable}};
  }
}

Result<Freed> delete_to_trash(const std::vector<std::string>& paths) {
  return delete_to_trash(paths, [](const HeldItem& item) { return move_to_trash(item); });
}

Result<Freed> delete_to_trash(const std::vector<std::string>& paths, const MoveOne& move) {
  Freed total;
  for (const auto& path : paths) {
    const MoveStep step = reach_measure_move(path, move);
    if (step.outcome != MoveStep::Outcome::moved) return Error{"Failed to trash " + path + ": " + step.why};
    total += step;
  }
  return total;
}

}  // namespace zelvo
