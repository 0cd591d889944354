#pragma once
// Moving the items the user chose to the Trash, and how much space that gave back.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace zelvo {

using MoveOne = std::function<Result<Done>(std::string_view)>;

// Strictly one item after another, in the order given: each is measured with dir_totals, then
// moved. The first failure ends the call with "Failed to trash " + the path as received + ": " +
// the facility's text; items after it are neither measured nor moved, items before it stay in
// the Trash. Otherwise the sum of the sizes measured before each move. Blocks; runs on the
// blocking pool. `move` is the facility's move_to_trash unless a test stands in for it.
Result<std::uint64_t> delete_to_trash(const std::vector<std::string>& paths);
Result<std::uint64_t> delete_to_trash(const std::vector<std::string>& paths, const MoveOne& move);

}  // namespace zelvo
