/*
 * On macOS the folder walk uses the skip list skip_lists::kMacos.
 */
#include "platform/skip_list.hpp"

namespace zelvo {

std::span<const std::string_view> walk_skip_list() { return skip_lists::kMacos; }

}  // namespace zelvo
