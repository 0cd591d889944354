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
#include "disk/delete_to_trash.hpp"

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
  ListedId listed;  // as the detail listed it, when the page sent that
};

// What the detail offers for the bundle now, found the first time a support item asks: the page
// may only pick among those.
class Offer {
 public:
  Offer(const std::string& app, const AppPlaces& places) : app_(app), places_(places) {}
  bool holds(const std::string& given) {
    if (!derived_) {
      for (auto& found : find_related(read_meta(app_).keys, places_)) {
        if (found.removable) paths_.push_back(std::move(found.path));
      }
      derived_ = true;
    }
    return std::find(paths_.begin(), paths_.end(), given) != paths_.end();
  }

 private:
  const std::string& app_;
  const AppPlaces& places_;
  bool derived_ = false;
  std::vector<std::string> paths_;
};

Error gone_bundle(const std::string& app) { return Error{"Nothing was removed: " + app + " is no longer there."}; }

// The bundle must be there, and be one the inventory lists.
Result<Target> check_bundle(const std::string& app, const RemovalRules& rules) {
  if (absent(app, true)) return gone_bundle(app);
  auto item = reach_removable(app, rules);
  if (!item) return Error{item.error()};
  if (!item->exists()) return gone_bundle(app);
  if (!listed_bundle(*item, rules.real_app_roots)) return Error{refusal(app)};
  return Target{&app, false, item->path(), *item->entry(), {}};
}

// A support item gone since the detail was read (moved with an earlier target, or by the user) is
// skipped; one that is there, dangling links too, must pass the offer rule before anything else,
// and be the entry the detail listed: another one in its place refuses the whole call, before
// anything moves.
Result<Target> check_support(const std::string& given, const ListedId& listed, const RemovalRules& rules, Offer& offer) {
  if (absent(given, false)) return Target{&given, true, {}, {}, {}};
  if (!offer.holds(given)) return Error{refusal(given)};
  auto item = reach_removable(given, rules);
  if (!item) return Error{item.error()};
  if (!item->exists()) return Target{&given, true, {}, {}, {}};
  if (listed.known() && !is_listed_entry(*item->entry(), listed)) {
    return Error{"Refusing to remove " + given + ": " + refusal_text(changed_since_listed())};
  }
  return Target{&given, false, item->path(), *item->entry(), listed};
}

// The bundle first, then the support items, each reached again for its move.
Result<Freed> move_targets(const std::vector<Target>& targets, const MoveOne& move) {
  Freed freed;
  std::vector<std::string> failures;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    if (t.skip) continue;
    // Reached again for the move: a target inside a folder moved before it, or listed twice, no
    // longer exists; one whose place now holds another entry is not the one that was checked.
    const CheckedItem checked{t.reached, t.entry};
    const MoveStep step = reach_measure_move(*t.given, move, &checked, t.listed);
    if (step.outcome == MoveStep::Outcome::moved) {
      freed += step;
      continue;
    }
    if (step.outcome == MoveStep::Outcome::vanished && i > 0) continue;
    failures.push_back(*t.given + ": " + refusal_text(step.why));
    // Support files of an application that stays installed are left where they are.
    if (i == 0) break;
  }
  if (failures.empty()) return freed;
  std::string text = "Freed " + std::to_string(freed.bytes) + " bytes, but these could not be removed:";
  for (const auto& f : failures) text += "\n" + f;
  return Error{std::move(text)};
}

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
  if (!item) return Error{"Refusing to remove " + path + ": " + refusal_text(item.failure())};
  // Checked again where the path really leads, which is what would move; a name that is not
  // valid text would reach the page as another name, so it is never offered.
  if (!is_removable(item->path(), rules.real_roots) || !is_valid_utf8(item->path())) return Error{refusal(path)};
  return std::move(*item);
}

Result<Freed> uninstall_application(const std::string& app, const std::vector<std::string>& related,
                                    const AppPlaces& places, const MoveOne& move) {
  return uninstall_application(app, related, {}, places, move);
}

Result<Freed> uninstall_application(const std::string& app, const std::vector<std::string>& related,
                                    const std::vector<ListedId>& listed, const AppPlaces& places,
                                    const MoveOne& move) {
  const RemovalRules rules = RemovalRules::of(places);
  if (!is_removable(app, rules.roots)) return Error{refusal(app)};
  for (const auto& given : related) {
    if (!is_removable(given, rules.roots)) return Error{refusal(given)};
  }

  std::vector<Target> targets;
  targets.reserve(related.size() + 1);
  auto bundle = check_bundle(app, rules);
  if (!bundle) return Error{bundle.error()};
  targets.push_back(std::move(*bundle));
  Offer offer{app, places};
  for (std::size_t i = 0; i < related.size(); ++i) {
    const std::string& given = related[i];
    auto support = check_support(given, i < listed.size() ? listed[i] : ListedId{}, rules, offer);
    if (!support) return Error{support.error()};
    targets.push_back(std::move(*support));
  }

  race_seam::reached(race_seam::At::kUninstallMoves, app);
  return move_targets(targets, move);
}

}  // namespace zelvo
