#pragma once
// The freedesktop Trash's restore record and the names items take in a Trash. Pure.
#include <ctime>
#include <string>
#include <string_view>

namespace zelvo {

// "[Trash Info]", the original path percent-encoded (every byte but unreserved ones and "/"), and
// the deletion date in local time, each on a line of its own.
std::string trash_info_record(std::string_view original_path, std::time_t deleted);

// The name an item takes in a Trash on its `attempt`th try (1, 2, ...): its own name, then
// "name.2", "name.3"...; a name too long to carry the suffix and ".trashinfo" within one folder
// entry is cut first, never inside a UTF-8 sequence.
std::string trash_entry_name(std::string_view name, unsigned attempt);

inline constexpr std::string_view kTrashInfoSuffix = ".trashinfo";

}  // namespace zelvo
