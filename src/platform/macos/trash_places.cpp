// The home Trash of the Finder: ~/.Trash.
#include "base/paths.hpp"
#include "platform/trash_places.hpp"

namespace zelvo {

std::string home_trash_place() {
  const auto home = home_folder();
  // A missing or relative home yields the empty string, which means there is no trash place.
  if (!home || !home->starts_with('/')) return std::string();
  return join_path(*home, ".Trash");
}

std::string home_trash_folder() {
  const std::string path = home_trash_place();
  if (path.empty()) return std::string();
  // The path is resolved through realpath, so a .Trash that does not exist gives the empty string.
  auto resolved = canonical_path(path);
  return resolved ? *resolved : std::string();
}

}  // namespace zelvo
