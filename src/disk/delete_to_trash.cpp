#include "disk/delete_to_trash.hpp"

#include "disk/tree.hpp"

namespace zelvo {

MoveStep reach_measure_move(std::string_view path, const MoveOne& move, const CheckedItem* checked,
                            const ListedId& listed) {
  using Outcome = MoveStep::Outcome;
  Reach reach = reach_or_absent(path);
  if (!reach.item) return {reach.absent ? Outcome::vanished : Outcome::failed, 0, reach.item.error()};
  const HeldItem& item = *reach.item;
  if (!item.exists()) return {Outcome::vanished, 0, trash_failure("the item does not exist").text};
  if (checked && (item.path() != checked->reached || !(*item.entry() == checked->entry))) {
    return {Outcome::failed, 0, trash_failure("the item changed since it was checked").text};
  }
  // The entry the user saw, not whatever has its name now: a file moved away and a folder made in
  // its place, or a replacement where numbers follow the path (its birth time differs).
  if (listed.known() && !is_listed_entry(*item.entry(), listed)) return {Outcome::failed, 0, changed_since_listed().text};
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
    if (step.outcome != MoveStep::Outcome::moved) return Error{"Failed to trash " + path + ": " + step.why};
    total += step;
  }
  return total;
}

}  // namespace zelvo
