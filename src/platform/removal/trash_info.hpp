#pragma once
// The freedesktop Trash's restore record and the names items take in a Trash. Pure.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// "[Trash Info]", the original path percent-encoded (every byte but unreserved ones and "/"), and
// the deletion date in local time, each on a line of its own.
std::string trash_info_record(std::string_view original_path, std::time_t deleted);

// The name an item takes in a Trash as its `attempt`th choice (1, 2, ...): its own name, then
// "name.2", "name.3"...; a name too long to carry the suffix and ".trashinfo" within one folder
// entry is cut first, never inside a UTF-8 sequence.
std::string trash_entry_name(std::string_view name, unsigned attempt);

// The number of a try (see trash_entry_name) whose name `taken` does not report taken, found in
// a bounded number of asks whatever is taken: the first few numbers after `after` one by one,
// then strides that double until one is free, halved back to the first free number after a taken
// one (so a run of taken names costs the logarithm of its length); where even that finds none,
// numbers drawn from `draw`. The numbers up to `after` were tried already and are not asked (0:
// none). None when every ask said taken. Pure but for what `taken` and `draw` do.
std::optional<unsigned> free_entry_number(const std::function<bool(unsigned)>& taken, unsigned after,
                                          const std::function<std::uint32_t()>& draw);

inline constexpr std::string_view kTrashInfoSuffix = ".trashinfo";

}  // namespace zelvo
