#pragma once
// The move-to-Trash facility. Removal only ever goes through here, and a move that cannot be made
// is reported, never turned into a deletion. Linux and macOS each implement move_to_trash.
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace zelvo {

// Every failure text of the facility starts with this.
inline constexpr std::string_view kTrashLeadIn = "Could not move to the Trash: ";

// Moves exactly one item (a symbolic link itself, never what it points to) into the user's Trash
// and blocks until it is there or refused. Measures nothing.
Result<Done> move_to_trash(std::string_view path);

// The item a move acts on: the path made absolute, its parent folder resolved to its canonical
// form and the final component appended unresolved; a path ending in ".." names its resolved
// self. Fails for an empty path, for anything that comes to the root folder, and when the parent
// cannot be resolved. Shared by both backends.
Result<std::string> trash_target(std::string_view path);

}  // namespace zelvo
