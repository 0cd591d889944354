// The XDG user folders, where every localised desktop keeps them, and the XDG cache folder.
#include <cstdlib>

#include "base/paths.hpp"
#include "base/small_file.hpp"
#include "platform/linux/user_dirs.hpp"
#include "platform/user_places.hpp"

namespace zelvo {

UserPlaces user_places() {
  UserPlaces places;
  const auto home = home_folder();
  if (!home || !home->starts_with('/')) return places;
  const std::string config = xdg_base_folder(std::getenv("XDG_CONFIG_HOME"), *home, ".config");
  const UserDirs dirs =
      parse_user_dirs(read_small_file(join_path(config, "user-dirs.dirs"), kUserDirsMaxBytes).value_or(""), *home);
  // A folder no line names is the desktop's default one, as xdg-user-dirs would have written it.
  auto place = [&](const std::optional<std::string>& named, const char* fallback) {
    return named ? *named : join_path(*home, fallback);
  };
  places.desktop = place(dirs.desktop, "Desktop");
  places.documents = place(dirs.documents, "Documents");
  places.downloads = place(dirs.download, "Downloads");
  places.videos = place(dirs.videos, "Videos");
  places.pictures = place(dirs.pictures, "Pictures");
  places.caches = xdg_base_folder(std::getenv("XDG_CACHE_HOME"), *home, ".cache");
  return places;
}

}  // namespace zelvo
