#pragma once
// The folders the application features work on. The commands use the system's own; the tests
// hand in fixture folders through the same functions (the product reads no setting for them).
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

struct AppPlaces {
  std::string applications = "/Applications";
  std::string system_applications = "/System/Applications";
  std::string core_services = "/System/Library/CoreServices";
  std::string library = "/Library";
  std::optional<std::string> home;  // none when it cannot be determined

  // The system's folders and the home folder that home_dir finds.
  static AppPlaces system();
};

// Component-by-component comparison of paths ("//" and "." pieces ignored): a proper prefix
// sorts first, and /a/b before /a-b.
bool path_less(std::string_view a, std::string_view b);
bool same_path(std::string_view a, std::string_view b);
// True when `path` lies strictly inside `root`, both read component by component.
bool strictly_inside(std::string_view path, std::string_view root);

// A name that can stand for one entry of a folder: not empty, not "." or "..", no "/" or NUL.
bool plain_component(std::string_view name);

}  // namespace zelvo
