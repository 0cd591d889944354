#pragma once
// The folders the application features work on. The commands use the system's own; the tests
// hand in fixture folders through the same functions (the product reads no setting for them).
#include <optional>
#include <string>
#include <string_view>

#include "base/paths.hpp"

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

}  // namespace zelvo
