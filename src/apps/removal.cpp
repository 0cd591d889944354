#include "apps/removal.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

#include "apps/bundle_meta.hpp"
#include "apps/inventory.hpp"
#include "apps/related.hpp"
#include "disk/tree.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"
#include "platform/trash.hpp"

namespace zelvo {
namespace {

std::string refusal(const std::string& path) {
  return "Refusing to remove " + path + ": it is outside the application and library folders.";
}

std::string canonical_or_same(const std::string& path) {
  auto resolved = canonical_path(path);
  return resolved ? *resolved : path;
}

bool exists_following_links(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Whether the inventory would list `bundle` (parent already resolved): a *.app entry that is no
// link, at most kBundleDepth plain folders below one of `roots`, none of them a bundle itself.
bool listed_bundle(const std::string& bundle, const std::vector<std::string>& roots) {
  struct stat st;
  if (::lstat(bundle.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  auto last = final_component(bundle);
  if (!last || !has_app_extension(*last)) return false;
  for (const auto& root : roots) {
    if (!strictly_inside(bundle, root)) continue;
    std::vector<std::string_view> below;
    std::size_t skip = 0;
    for_each_component(root, [&](std::string_view) { ++skip; });
    for_each_component(bundle, [&](std::string_view piece) {
      if (skip > 0) {
        --skip;
      } else {
        below.push_back(piece);
      }
    });
    below.pop_back();  // the bundle itself
    if (below.size() > kBundleDepth) continue;
    bool plain = true;
    for (auto piece : below) plain = plain && !has_app_extension(piece);
    if (plain) return true;
  }
  return false;
}

struct Target {
  const std::string* given;
  std::string resolved;
  bool skip = false;  // absent when checked: never moved, whatever appears there later
};

}  // namespace

std::vector<std::string> removable_roots(const AppPlaces& places) {
  std::vector<std::string> roots = {places.applications, places.library};
  if (places.home) {
    roots.push_back(join_path(*places.home, "Applications"));
    roots.push_back(join_path(*places.home, "Library"));
  }
  return roots;
}

bool is_removable(std::string_view path, const std::vector<std::string>& roots) {
  if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) return false;
  bool dotdot = false;
  std::optional<std::string_view> first;
  for_each_component(path, [&](std::string_view piece) {
    dotdot = dotdot || piece == "..";
    if (!first) first = piece;
  });
  if (dotdot) return false;
  const std::string text = lossy_utf8(path);
  if (text == "/System" || text.starts_with("/System/") || first == "System") return false;
  for (const auto& root : roots) {
    if (strictly_inside(path, root)) return true;
  }
  return false;
}

bool is_removable(std::string_view path, const AppPlaces& places) {
  return is_removable(path, removable_roots(places));
}

Result<std::uint64_t> uninstall_application(const std::string& app, const std::vector<std::string>& related,
                                            const AppPlaces& places, const MoveOne& move) {
  const std::vector<std::string> roots = removable_roots(places);
  // Where the roots really are, for the paths that the targets' parents resolve to.
  std::vector<std::string> real_roots;
  for (const auto& r : roots) real_roots.push_back(canonical_or_same(r));
  std::vector<std::string> real_app_roots;
  for (const auto& r : app_roots(places)) real_app_roots.push_back(canonical_or_same(r.folder));

  std::vector<std::string> allowed_related;
  bool derived = false;
  std::vector<Target> targets;
  targets.reserve(related.size() + 1);
  for (std::size_t i = 0; i <= related.size(); ++i) {
    const std::string& given = i == 0 ? app : related[i - 1];
    Target t{&given, {}, false};
    if (!is_removable(given, roots)) return Error{refusal(given)};
    if (!exists_following_links(given)) {
      t.skip = true;
      targets.push_back(std::move(t));
      continue;
    }
    auto resolved = trash_target(given);
    if (!resolved || !is_removable(*resolved, real_roots)) return Error{refusal(given)};
    t.resolved = std::move(*resolved);
    if (i == 0) {
      if (!listed_bundle(t.resolved, real_app_roots)) return Error{refusal(given)};
    } else {
      if (!derived) {
        // What the detail offers for this bundle now: the page may only pick among those.
        BundleMeta meta = read_meta(app);
        AppInfo info;
        info.name = std::move(meta.name);
        info.bundle_id = std::move(meta.bundle_id);
        for (auto& item : find_related(info, places)) {
          if (item.removable) allowed_related.push_back(std::move(item.path));
        }
        derived = true;
      }
      bool offered = false;
      for (const auto& a : allowed_related) offered = offered || a == given;
      if (!offered) return Error{refusal(given)};
    }
    targets.push_back(std::move(t));
  }

  std::uint64_t freed = 0;
  std::vector<std::string> failures;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    if (t.skip || !exists_following_links(*t.given)) continue;
    // A link swapped in on the way since the check would carry the move elsewhere.
    auto now = trash_target(*t.given);
    Result<Done> moved = Error{std::string(kTrashLeadIn) + "the item changed since it was checked"};
    std::uint64_t size = 0;
    if (now && *now == t.resolved) {
      size = dir_totals(t.resolved).size;
      moved = move(t.resolved);
    }
    if (moved) {
      freed += size;
    } else {
      failures.push_back(*t.given + ": " + moved.error());
      // Support files of an application that stays installed are left where they are.
      if (i == 0) break;
    }
  }
  if (failures.empty()) return freed;
  std::string text = "Freed " + std::to_string(freed) + " bytes, but these could not be removed:";
  for (const auto& f : failures) text += "\n" + f;
  return Error{std::move(text)};
}

}  // namespace zelvo
