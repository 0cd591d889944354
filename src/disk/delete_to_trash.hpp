#pragma once
// Moving the items the user chose to the Trash, and how much space that gave back.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "disk/listed_item.hpp"
#include "platform/removal/trash_mover.hpp"

namespace zelvo {

// The move of one reached item: the facility's move_to_trash unless a test stands in for it.
using MoveOne = std::function<Removal<Done>(const HeldItem&)>;

// What came of reaching one item, measuring it and moving it. Only an item that is not found, or a
// folder above it, has vanished; every other failure is one.
struct [[nodiscard]] MoveStep {
  enum class Outcome { moved, vanished, failed };
  Outcome outcome = Outcome::failed;
  std::uint64_t size = 0;  // measured before the move, when moved
  Refusal why;             // why not, when not moved
  std::uint64_t unreadable = 0;  // folders inside that could not be read: `size` is at least what moved
};

// What a removal freed: the bytes measured before the moves, and how many folders inside the
// moved items could not be read, so that the bytes are only at least what moved. Stands for its
// bytes where a number is asked for. Written as the number alone when everything was read, else
// as {"bytes", "unreadable"}.
struct Freed {
  std::uint64_t bytes = 0;
  std::uint64_t unreadable = 0;
  operator std::uint64_t() const { return bytes; }  // NOLINT: the figure itself
  Freed& operator+=(const MoveStep& step) {
    bytes += step.size;
    unreadable += step.unreadable;
    return *this;
  }
};
void to_json(Json& j, const Freed& freed);

// Where and what a check found the item to be; the reach for the move must find the same.
struct CheckedItem {
  const std::string& reached;
  const EntryId& entry;
};

// Reaches `path`, measures the entry reached with dir_totals_held, then moves it with `move` from
// the folder that holds it. With `checked`, an item whose place or entry differs from it is not
// measured or moved ("the item changed since it was checked"). With a known `listed`, neither is
// an entry that is no longer the one the view listed (changed_since_listed); what it holds may
// have changed. Blocks (the walk of the item and the move): the blocking pool only.
MoveStep reach_measure_move(std::string_view path, const MoveOne& move, const CheckedItem* checked = nullptr,
                            const ListedId& listed = {});

// Strictly one item after another, in the order given: each is reached once, measured through
// the entry reached with dir_totals_held, then moved from the folder that holds it. The first
// failure (an item that does not exist, one inside a Trash or holding a mount, a measurement cut
// short, a move refused) ends the call with
// "Failed to trash " + the path as received + ": " + the facility's text; items after it are
// neither measured nor moved, items before it stay in the Trash. Otherwise the sum of the sizes
// measured before each move, with the folders inside them that could not be read. `listed`, when
// not empty, holds beside each path the identity its view listed it with (unknown: the path
// alone, as a caller without one sends it); an item that is no longer that entry is such a
// failure, before any of it is measured or moved. Blocks; runs on the blocking pool.
Result<Freed> delete_to_trash(const std::vector<std::string>& paths, const std::vector<ListedId>& listed = {});
Result<Freed> delete_to_trash(const std::vector<std::string>& paths, const std::vector<ListedId>& listed,
                              const MoveOne& move);
Result<Freed> delete_to_trash(const std::vector<std::string>& paths, const MoveOne& move);

}  // namespace zelvo
