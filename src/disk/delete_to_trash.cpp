#include "disk/delete_to_trash.hpp"

#include "base/may_block.hpp"
#include "disk/tree.hpp"

namespace zelvo {

MoveStep reach_measure_move(std::string_view path, const MoveOne& move, const CheckedItem* checked,
                            const ListedId& listed) {
  ZELVO_MAY_BLOCK();
  using Outcome = MoveStep::Outcome;
  auto reach = reach_item(path);
  if (!reach) {
    return {reach.failure().kind == Refused::absent ? Outcome::vanished : Outcome::failed, 0, reach.failure()};
  }
  const HeldItem& item = *reach;
  if (!item.exists()) return {Outcome::vanished, 0, refusal(Refused::absent, "the item does not exist")};
  if (checked && (item.path() != checked->reached || !(*item.entry() == checked->entry))) {
    return {Outcome::failed, 0, refusal(Refused::changed, "the item changed since it was checked")};
  }
  // The entry the user saw, not whatever has its name now: a file moved away and a folder made in
  // its place, or a replacement where numbers follow the path (its birth time differs).
  if (listed.known() && !is_listed_entry(*item.entry(), listed)) return {Outcome::failed, 0, changed_since_listed()};
  // Measured first, through the entry that was reached: "link/" moves the link, so the link is
  // what is measured, and an entry that took the name since is not. The move then checks that
  // this same entry is what arrived in the Trash.
  const DirTotals measured = dir_totals_held(item.entry_fd(), item.path());
  if (measured.failure != WalkFailure::kNone) {
    return {Outcome::failed, 0,
            refusal(Refused::io, "the item could not be measured: " + std::string(failure_text(measured.failure)))};
  }
  auto moved = move(item);
  if (!moved) return {moved.failure().kind == Refused::absent ? Outcome::vanished : Outcome::failed, 0, moved.failure()};
  return {Outcome::moved, measured.size, {}, measured.unreadable};
}

void to_json(Json& j, const Freed& freed) {
  if (freed.unreadable == 0) {
    j = freed.bytes;
  } else {
    j = Json{{"bytes", freed.bytes}, {"unreadable", freed.unreadable}};
  }
}

Result<Freed> delete_to_trash(const std::vector<std::string>& paths, const std::vector<ListedId>& listed) {
  return delete_to_trash(paths, listed, [](const HeldItem& item) { return move_to_trash(item); });
}

Result<Freed> delete_to_trash(const std::vector<std::string>& paths, const MoveOne& move) {
  return delete_to_trash(paths, {}, move);
}

Result<Freed> delete_to_trash(const std::vector<std::string>& paths, const std::vector<ListedId>& listed,
                              const MoveOne& move) {
  Freed total;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    const MoveStep step = reach_measure_move(path, move, nullptr, i < listed.size() ? listed[i] : ListedId{});
    if (step.outcome != MoveStep::Outcome::moved) return Error{"Failed to trash " + path + ": " + refusal_text(step.why)};
    total += step;
  }
  return total;
}

}  // namespace zelvo
