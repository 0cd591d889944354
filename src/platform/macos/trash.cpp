// The macOS Trash: the Finder moves the item, so it can be put back from the Trash.
#include "platform/macos/trash_command.hpp"
#include "platform/trash.hpp"

namespace zelvo {

Result<Done> move_to_trash(std::string_view path) { return macos::move_to_trash_with_finder(path); }

}  // namespace zelvo
