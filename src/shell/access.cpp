/*
 * Answers the shell's permission questions by plain byte comparison: whether a name belongs to the
 * facilities, whether a facility command is on the fixed granted list, whether a URL is in the
 * opener's scope and whether it lies on the page's origin. Nothing is parsed or normalised.
 */
#include "shell/access.hpp"

#include <algorithm>

namespace zelvo {

bool is_facility_call(std::string_view name) { return name.starts_with(kFacilityPrefix); }

std::span<const std::string_view> access_list() {
  static constexpr std::string_view kGranted[] = {
      "plugin:dialog|open",
      "plugin:dialog|message",
      "plugin:opener|open_url",
      "plugin:window|title",
      "plugin:window|internal_toggle_maximize",
      // The page's strips are the title bar: they move the window and carry its controls.
      "plugin:window|start_dragging",
      "plugin:window|minimize",
      "plugin:window|close",
  };
  return kGranted;
}

bool is_allowed(std::string_view name) {
  auto list = access_list();
  return std::find(list.begin(), list.end(), name) != list.end();
}

std::string not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

bool in_opener_scope(std::string_view url) {
  static constexpr std::string_view kScope[] = {"mailto:", "tel:", "http://", "https://"};
  return std::any_of(std::begin(kScope), std::end(kScope), [&](std::string_view p) { return url.starts_with(p); });
}

bool is_on_origin(std::string_view origin, std::string_view url) {
  if (!url.starts_with(origin)) return false;
  url.remove_prefix(origin.size());
  return url.empty() || url.front() == '/' || url.front() == '?' || url.front() == '#';
}

}  // namespace zelvo
