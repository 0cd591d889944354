#pragma once
// The move-to-Trash facility. Removal only ever goes through here, and a move that cannot be made
// is refused, never turned into a deletion. What it moves is a held item, reached as
// held_item.hpp says.
#include <string_view>

#include "platform/removal/held_item.hpp"
#include "platform/removal/refusal.hpp"
#include "platform/removal/trash_places.hpp"

namespace zelvo {

// Moves exactly the entry that was reached, from the folder that holds it, into the Trash of its
// file system, if it is still the same entry and holds no mount. Blocks until it is there or
// refused. Measures nothing; on a refusal the item stays where it was. Should another entry take
// the name between the last check and the rename, what arrived goes back under that name
// (`changed`), or, when the name was taken yet again, stays in the Trash with the record that can
// put it back. An item no longer where it was reached (a folder above it moved or renamed) is
// refused, or put back when that happened during the rename (`moved`). Nothing the Trash holds is
// ever replaced, on any file system. Blocks (the record, the rename, the mount table when it
// changed); runs on the blocking pool.
Removal<Done> move_to_trash(const HeldItem& item);
// The same for a path: reached, then moved. Blocks; runs on the blocking pool.
Removal<Done> move_to_trash(std::string_view path);

}  // namespace zelvo
