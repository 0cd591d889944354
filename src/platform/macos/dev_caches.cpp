#include "platform/dev_caches.hpp"
#include "base/paths.hpp"

namespace zelvo {

std::span<const CachePattern> dev_cache_rows() { return dev_caches::kMacos; }
std::span<const std::string_view> dev_skip_names() { return dev_caches::kMacosSkipNames; }

// Every macOS row lies below the home folder.
std::string dev_cache_location(const CachePattern& row, const std::string& home) { return join_path(home, row.rel); }

}  // namespace zelvo
