#pragma once
// The support files an application leaves in the Library folders, and the detail command.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/bundle_meta.hpp"
#include "apps/inventory.hpp"
#include "apps/places.hpp"
#include "base/json.hpp"
#include "base/result.hpp"
#include "disk/listed_item.hpp"

namespace zelvo {

struct RelatedItem {
  std::string path;
  std::string kind;
  std::uint64_t size = 0;
  std::uint64_t file_count = 0;
  bool removable = true;
  std::uint64_t unreadable = 0;  // folders inside that could not be read; written only when some
  ListedId id;  // the entry the removal rule reached, for the uninstall to check; removable ones only
};
void to_json(Json& j, const RelatedItem& item);

struct AppDetail {
  AppInfo app;
  std::vector<RelatedItem> related;
  std::uint64_t total_size = 0;
};
void to_json(Json& j, const AppDetail& detail);

// Whether the "contains" lookups may use the identifier: it has a dot, at least 6 bytes, and it
// can stand as one folder entry.
bool identifier_qualifies(std::string_view bundle_id);

// True when `name` holds `id` as whole dot-separated pieces: "com.app" is in "group.com.app" and
// "com.app.plist", never in "com.apple.notes".
bool contains_identifier(std::string_view name, std::string_view id);

// Found by the application's identifier and name only; sized, marked and largest first. Empty
// when there is no home folder.
std::vector<RelatedItem> find_related(const BundleKeys& app, const AppPlaces& places);

// "No application bundle at " + path when it does not lead to a folder.
Result<AppDetail> application_detail(const std::string& path, const AppPlaces& places);

}  // namespace zelvo
