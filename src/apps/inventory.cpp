/*
 * Lists every application bundle in the application folders with its size and metadata.
 * collect_bundles walks each folder from app_roots, list_applications merges the finds and drops
 * repeated paths, then measures each bundle in parallel through app_info and orders the records by
 * size. Measuring goes through measured_totals, so one bundle whose walk is cut short makes the
 * whole listing throw.
 */
#include "apps/inventory.hpp"

#include <dirent.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <stdexcept>

#include "apps/bundle_meta.hpp"
#include "base/file_time.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "disk/tree.hpp"
#include "platform/listing.hpp"

namespace zelvo {

void to_json(Json& j, const AppInfo& a) {
  j = Json{{"name", a.name},     {"path", a.path},         {"bundle_id", a.bundle_id},
           {"version", a.version}, {"size", a.size},       {"file_count", a.file_count},
           {"system", a.system},   {"modified", optional_json(a.modified)}};
}

std::vector<AppRoot> app_roots(const AppPlaces& places) {
  std::vector<AppRoot> roots = {
      {places.applications, false}, {places.system_applications, true}, {places.core_services, true}};
  if (places.home) roots.push_back({join_path(*places.home, "Applications"), false});
  return roots;
}

bool has_app_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // dot > 0 rejects a name that is only a leading dot and the extension: "Notes.app" has its dot
  // at 5 and passes, ".app" has it at 0 and fails, and "Notes.app.zip" fails on "zip".
  return dot != std::string_view::npos && dot > 0 && name.substr(dot + 1) == "app";
}

void collect_bundles(const std::string& folder, unsigned budget, std::vector<std::string>& out) {
  for (const auto& entry : typed_entries(folder)) {
    if (entry.type == DT_LNK) continue;
    const std::string path = join_path(folder, entry.name);
    // Any *.app entry is appended whatever its type and is never entered; only folder entries are
    // entered, each spending one unit of budget, so kBundleDepth 2 reads the root and two levels
    // below.
    if (has_app_extension(entry.name)) {
      out.push_back(path);
    } else if (entry.type == DT_DIR && budget > 0) {
      collect_bundles(path, budget - 1, out);
    }
  }
}

DirTotals measured_totals(const std::string& path) {
  DirTotals totals = dir_totals(path);
  if (totals.failure != WalkFailure::kNone) {
    throw std::runtime_error("Could not measure " + lossy_utf8(path) + ": " +
                             std::string(failure_text(totals.failure)));
  }
  return totals;
}

AppInfo app_info(const std::string& bundle, bool system, BundleMeta meta) {
  const DirTotals totals = measured_totals(bundle);
  return AppInfo{.name = std::move(meta.name),
                 .path = lossy_utf8(bundle),
                 .bundle_id = std::move(meta.bundle_id),
                 .version = std::move(meta.version),
                 .size = totals.size,
                 .file_count = totals.file_count,
                 .system = system,
                 .modified = modified_secs(bundle)};
}

std::vector<AppInfo> list_applications(const AppPlaces& places) {
  struct Candidate {
    std::string path;
    bool system;
  };
  std::vector<Candidate> candidates;
  for (const auto& root : app_roots(places)) {
    std::vector<std::string> found;
    collect_bundles(root.folder, kBundleDepth, found);
    for (auto& p : found) candidates.push_back({std::move(p), root.system});
  }
  // Stable sorting keeps root order among paths that compare the same, so unique keeps the copy
  // from the earliest root, with its system flag.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return path_less(a.path, b.path); });
  candidates.erase(std::unique(candidates.begin(), candidates.end(),
                               [](const Candidate& a, const Candidate& b) { return same_path(a.path, b.path); }),
                   candidates.end());

  std::vector<AppInfo> apps(candidates.size());
  tbb::parallel_for(std::size_t{0}, candidates.size(),
                    [&](std::size_t i) { apps[i] = app_info(candidates[i].path, candidates[i].system); });
  // Candidates are already in path order and the sort is stable, so equal sizes stay in path
  // order.
  std::stable_sort(apps.begin(), apps.end(), [](const AppInfo& a, const AppInfo& b) { return a.size > b.size; });
  return apps;
}

}  // namespace zelvo
