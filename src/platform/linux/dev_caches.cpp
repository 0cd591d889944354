/*
 * Points the shared developer-cache code at its Linux tables, and places each cache row under a
 * base folder chosen from the home folder and the XDG cache and data variables.
 */
#include <cstdlib>

#include "platform/dev_caches.hpp"
#include "base/paths.hpp"

namespace zelvo {

std::span<const CachePattern> dev_cache_rows() { return dev_caches::kLinux; }
std::span<const std::string_view> dev_skip_names() { return dev_caches::kLinuxSkipNames; }

std::string dev_cache_location(const CachePattern& row, const std::string& home) {
  const std::string base =
      dev_caches::linux_base(row.base, home, std::getenv("XDG_CACHE_HOME"), std::getenv("XDG_DATA_HOME"));
  return join_path(base, row.rel);
}

}  // namespace zelvo
