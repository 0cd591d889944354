#pragma once
// Where a path given for removal leads, as a move would take it: the one resolution that the
// reach and the Trash rule share.
#include <string>
#include <string_view>

#include "platform/removal/refusal.hpp"

namespace zelvo {

// The item a move acts on, as text only: the path made absolute, trailing "/" and "." dropped,
// its parent folder resolved to its canonical form and the final component appended unresolved;
// a path ending in ".." names its resolved self. Refused for an empty path or one holding a NUL,
// for anything that comes to the root folder (`not_allowed`), and when the parent cannot be
// resolved (`absent` when a folder on the way does not exist). Blocks (the parent is resolved on
// disk); runs on the blocking pool.
Removal<std::string> trash_target(std::string_view path);

}  // namespace zelvo
