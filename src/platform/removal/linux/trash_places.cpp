// Linux only. The home Trash of the freedesktop rules: "Trash" in the user's data folder.
#include <glib.h>

#include "base/paths.hpp"
#include "platform/removal/trash_places.hpp"

namespace zelvo {

// GLib reads the data folder once per process; a relative one (a "~" no shell expanded) is no
// base folder at all and the default takes its place.
std::string home_trash_place() {
  std::string path = join_path(xdg_base_folder(g_get_user_data_dir(), g_get_home_dir(), ".local/share"), "Trash");
  return path.starts_with('/') ? path : std::string();
}

}  // namespace zelvo
