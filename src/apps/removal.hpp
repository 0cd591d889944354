#pragma once
// The one rule for what uninstalling may move to the Trash, and the uninstall itself.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/places.hpp"
#include "base/result.hpp"
#include "disk/delete_to_trash.hpp"

namespace zelvo {

// The folders inside which removal is allowed: the application folder, the Library, and the home
// folder's Applications and Library when there is a home.
std::vector<std::string> removable_roots(const AppPlaces& places);

// Reads nothing on disk and follows no link: an absolute path without ".." or NUL, not "/System"
// or below it (by text and by components), strictly inside one of `roots`.
bool is_removable(std::string_view path, const std::vector<std::string>& roots);
bool is_removable(std::string_view path, const AppPlaces& places);

// The roots as written and as the system resolves them, for the checks of one removal.
struct RemovalRules {
  std::vector<std::string> roots;
  std::vector<std::string> real_roots;
  std::vector<std::string> real_app_roots;
  static RemovalRules of(const AppPlaces& places);
};

// The one check of a path an uninstall may move, shared by the detail's offer and the uninstall:
// the rule on the path as written, then the item reached through held folders, its resolved path
// valid UTF-8 and inside the resolved roots. The refusal text names `given`.
Result<HeldItem> reach_removable(std::string_view given, const RemovalRules& rules);

// Moves the bundle and the chosen support items to the Trash and answers the bytes freed. Every
// path is checked before anything moves: the bundle must be one the inventory lists, each related
// path one of the removable items the detail finds for it, and each checked again where its
// parent resolves to. A bundle that is no longer there refuses the whole call. Each target is
// then reached again, moved only when that reach finds the same entry at the same place, and
// measured through that entry and moved from the folder that holds it. Only a target that does not
// exist counts as gone; any other failure of that reach, and a measurement cut short, is a
// failure line and nothing moves on it. A bundle that cannot be moved ends the call before any
// support item is touched.
// `listed`, when not empty, holds beside each related path the identity the detail listed it with
// (unknown: the path alone); a support item that is there but no longer that entry refuses the
// call before anything moves (changed_since_listed).
Result<Freed> uninstall_application(const std::string& app, const std::vector<std::string>& related,
                                    const std::vector<ListedId>& listed, const AppPlaces& places,
                                    const MoveOne& move);
Result<Freed> uninstall_application(const std::string& app, const std::vector<std::string>& related,
                                    const AppPlaces& places, const MoveOne& move);

}  // namespace zelvo
