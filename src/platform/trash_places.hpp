#pragma once
// Where the Trashes are, as text: what a reach refuses and where a move goes.
#include <string>
#include <string_view>

namespace zelvo {

// Whether `resolved` (absolute, no link in its parent) is a Trash or lies inside one: the user's
// own (`home_trash`, resolved; empty when there is none), a mount's ".Trash-<uid>" or
// ".Trash/<uid>", or a ".Trashes" folder of a volume.
bool in_a_trash(std::string_view resolved, std::string_view home_trash);

// The user's own Trash folder, resolved; empty when it does not exist.
std::string home_trash_folder();

}  // namespace zelvo
