#pragma once
// Moving the items the user chose to the Trash, and how much space that gave back.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/trash.hpp"

namespace zelvo {

// The move of one reached item: the facility's move_to_trash unless a test stands in for it.
using MoveOne = std::function<Result<Done>(const HeldItem&)>;

// Strictly one item after another, in the order given: each is reached once, measured through
// the entry reached with dir_totals_held, then moved from the folder that holds it. The first
// failure (an item that does not exist, one inside a Trash or holding a mount, a measurement cut
// short, a move refused) ends the call with
// "Failed to trash " + the path as received + ": " + the facility's text; items after it are
// neither measured nor moved, items before it stay in the Trash. Otherwise the sum of the sizes
// measured before each move. Blocks; runs on the blocking pool.
Result<std::uint64_t> delete_to_trash(const std::vector<std::string>& paths);
Result<std::uint64_t> delete_to_trash(const std::vector<std::string>& paths, const MoveOne& move);

}  // namespace zelvo
