// The Finder's folders under the home, where macOS keeps them whatever the language.
#include "base/paths.hpp"
#include "platform/user_places.hpp"

namespace zelvo {

UserPlaces user_places() {
  UserPlaces places;
  const auto home = home_folder();
  if (!home || !home->starts_with('/')) return places;
  places.desktop = join_path(*home, "Desktop");
  places.documents = join_path(*home, "Documents");
  places.downloads = join_path(*home, "Downloads");
  places.videos = join_path(*home, "Movies");
  places.pictures = join_path(*home, "Pictures");
  places.caches = join_path(*home, "Library/Caches");
  return places;
}

}  // namespace zelvo
