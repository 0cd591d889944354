/*
 * Finds the folder a cache row's base names on Linux.
 */
#include "platform/dev_caches.hpp"

#include "base/paths.hpp"

namespace zelvo::dev_caches {

std::string linux_base(CacheBase base, const std::string& home, const char* cache_env, const char* data_env) {
  auto from = [&home](const char* env, std::string_view fallback) {
    // A null, empty or relative variable falls back below the home: with XDG_CACHE_HOME unset,
    // kCache gives home plus .cache.
    if (env && env[0] == '/') return std::string(env);
    return join_path(home, fallback);
  };
  switch (base) {
    case CacheBase::kCache:
      return from(cache_env, ".cache");
    case CacheBase::kData:
      return from(data_env, ".local/share");
    case CacheBase::kHome:
      break;
  }
  return home;
}

}  // namespace zelvo::dev_caches
