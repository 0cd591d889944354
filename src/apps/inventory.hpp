#pragma once
// The installed applications: every bundle in the application folders, sized and described.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/bundle_meta.hpp"
#include "apps/places.hpp"
#include "base/json.hpp"
#include "disk/tree.hpp"

namespace zelvo {

struct AppInfo {
  std::string name;
  std::string path;
  std::string bundle_id;
  std::string version;
  std::uint64_t size = 0;
  std::uint64_t file_count = 0;
  bool system = false;
  std::optional<std::uint64_t> modified;
};
void to_json(Json& j, const AppInfo& app);

struct AppRoot {
  std::string folder;
  bool system = false;
};

// The application folders in order; the one in the home folder only when there is a home.
std::vector<AppRoot> app_roots(const AppPlaces& places);

// How deep below a root the walk looks for bundles: a root, and one or two folder levels below.
inline constexpr unsigned kBundleDepth = 2;

// Appends every entry named *.app under `folder` within `budget` folder levels; links are
// skipped and bundles never entered. Reports nothing.
void collect_bundles(const std::string& folder, unsigned budget, std::vector<std::string>& out);

// True when `name`'s extension (after its last dot, not a leading one) is exactly "app".
bool has_app_extension(std::string_view name);

// The record of one bundle as the inventory builds it, from what read_meta gave for it.
AppInfo app_info(const std::string& bundle, bool system, BundleMeta meta);
inline AppInfo app_info(const std::string& bundle, bool system) { return app_info(bundle, system, read_meta(bundle)); }

// dir_totals of `path`, or, when the walk was cut short, an exception whose text names the path
// and the cause: sizes that read smaller than what is there are never answered.
DirTotals measured_totals(const std::string& path);

// Every bundle of the roots once (the earliest root wins), largest first, path order for ties.
std::vector<AppInfo> list_applications(const AppPlaces& places);

}  // namespace zelvo
