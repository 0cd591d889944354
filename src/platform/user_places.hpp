#pragma once
// The user's own folders that the desktop's file manager shows as places, for the storage view's
// sidebar: on Linux the XDG user folders (user-dirs.dirs, in the user's language) and the cache
// folder ($XDG_CACHE_HOME), on macOS the fixed folders under the home.
#include <string>

namespace zelvo {

// Each an absolute path as bytes; empty where the desktop has no such folder (it is turned off,
// or no absolute place can be had).
struct UserPlaces {
  std::string desktop, documents, downloads, videos, pictures, caches;
};

// Any thread. Reads one small file in the user's configuration folder on Linux, read again on
// every call since the desktop rewrites it when the user's language changes; nothing on macOS.
UserPlaces user_places();

}  // namespace zelvo
