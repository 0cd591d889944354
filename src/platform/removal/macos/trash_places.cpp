// macOS only. The home Trash of the Finder: ~/.Trash.
#include "base/paths.hpp"
#include "platform/removal/trash_places.hpp"

namespace zelvo {

std::string home_trash_place() {
  const auto home = home_folder();
  if (!home || !home->starts_with('/')) return std::string();
  return join_path(*home, ".Trash");
}

}  // namespace zelvo
