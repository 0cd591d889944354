#include "apps/removal.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <memory>
#include <optional>

#include "apps/bundle_meta.hpp"
#include "apps/inventory.hpp"
#include "apps/related.hpp"
#include "base/paths.hpp"
#include "base/race_seam.hpp"
#include "base/text.hpp"
#include "disk/tree.hpp"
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

// Only "does not exist" is absent; any other failure of the look is left to the reach, which
// says it. The bundle is looked at through a link (a dangling one leaves no bundle); a support
// item is not: a dangling link is an entry the detail may offer, so it goes through the offer rule.
bool absent(const std::string& path, bool following_links) {
  struct stat st;
  return (following_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0 && errno == ENOENT;
}

// Whether the inventory would list the bundle at `bundle` (reached, so no link in its parent): a
// *.app entry that is no link, at most kBundleDepth plain folders below one of `roots`, none of
// them a bundle itself.
bool listed_bundle(const HeldItem& item, const std::vector<std::string>& roots) {
  if (!item.exists() || item.is_link() || !has_app_extension(item.name())) return false;
  const std::string& bundle = item.path();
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

// One target as the checks left it: absent ones are skipped, the others moved if a second reach
// still finds the same entry at the same place.
struct Target {
  const std::string* given;
  bool skip = false;
  std::string reached;
  EntryId entry;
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

RemovalRules RemovalRules::of(const AppPlaces& places) {
  RemovalRules r;
  r.roots = removable_roots(places);
  for (const auto& root : r.roots) r.real_roots.push_back(canonical_or_same(root));
  for (const auto& root : app_roots(places)) r.real_app_roots.push_back(canonical_or_same(root.folder));
  return r;
}

Result<HeldItem> reach_removable(std::string_view given, const RemovalRules& rules) {
  const std::string path(given);
  if (!is_removable(path, rules.roots)) return Error{refusal(path)};
  auto item = reach_item(path);
  if (!item) return Error{"Refusing to remove " + path + ": " + item.error()};
  // Checked again where the path really leads, which is what would move; a name that is not
  // valid text would reach the page as another name, so it is never offered.
  if (!is_removable(item->path(), rules.real_roots) || !is_valid_utf8(item->path())) return Error{refusal(path)};
  return item;
}

Result<std::uint64_t> uninstall_application(const std::string& app, const std::vector<std::string>& related,
                                            const AppPlaces& places, const MoveOne& move) {
  const RemovalRules rules = RemovalRules::of(places);
  for (std::size_t i = 0; i <= related.size(); ++i) {
    const std::string& given = i == 0 ? app : related[i - 1];
    if (!is_removable(given, rules.roots)) return Error{refusal(given)};
  }

  const auto gone_bundle = [&app] { return Error{"Nothing was removed: " + app + " is no longer there."}; };
  std::vector<std::string> offered;
  bool derived = false;
  std::vector<Target> targets;
  targets.reserve(related.size() + 1);
  for (std::size_t i = 0; i <= related.size(); ++i) {
    const std::string& given = i == 0 ? app : related[i - 1];
    Target t{&given, false, {}, {}};
    // Gone since the detail was read (moved with an earlier target, or by the user): skipped.
    if (absent(given, i == 0)) {
      if (i == 0) return gone_bundle();
      t.skip = true;
      targets.push_back(std::move(t));
      continue;
    }
    if (i > 0) {
      // The offer rule before anything else for every target that is there, dangling links too.
      if (!derived) {
        // What the detail offers for this bundle now: the page may only pick among those.
        for (auto& found : find_related(read_meta(app).keys, places)) {
          if (found.removable) offered.push_back(std::move(found.path));
        }
        derived = true;
      }
      if (std::find(offered.begin(), offered.end(), given) == offered.end()) return Error{refusal(given)};
    }
    auto item = reach_removable(given, rules);
    if (!item) return Error{item.error()};
    if (!item->exists()) {
      if (i == 0) return gone_bundle();
      t.skip = true;
      targets.push_back(std::move(t));
      continue;
    }
    if (i == 0 && !listed_bundle(*item, rules.real_app_roots)) return Error{refusal(given)};
    t.reached = item->path();
    t.entry = *item->entry();
    targets.push_back(std::move(t));
  }

  race_seam::reached(race_seam::At::kUninstallMoves, app);
  std::uint64_t freed = 0;
  std::vector<std::string> failures;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    if (t.skip) continue;
    // Reached again for the move: a target inside a folder moved before it, or listed twice, no
    // longer exists; one whose place now holds another entry is not the one that was checked. Any
    // other failure of the reach is said.
    Reach again = reach_or_absent(*t.given);
    const bool gone = again.item ? !again.item->exists() : again.absent;
    if (gone && i > 0) continue;
    Result<Done> moved = Error{std::string(kTrashLeadIn) + "the item changed since it was checked"};
    std::uint64_t size = 0;
    if (gone) {
      moved = Error{std::string(kTrashLeadIn) + "the item does not exist"};
    } else if (!again.item) {
      moved = Error{again.item.error()};
    } else if (again.item->path() == t.reached && *again.item->entry() == t.entry) {
      const DirTotals measured = dir_totals_held(again.item->entry_fd(), again.item->path());
      if (measured.failure != WalkFailure::kNone) {
        moved = Error{std::string(kTrashLeadIn) + "the item could not be measured: " +
                      std::string(failure_text(measured.failure))};
      } else {
        size = measured.size;
        moved = move(*again.item);
      }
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
