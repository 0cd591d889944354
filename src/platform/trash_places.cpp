#include "platform/trash_places.hpp"

#include "base/paths.hpp"
#include "platform/held_item.hpp"

namespace zelvo {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A piece that makes a Trash of its folder, whatever lies above it: a volume's ".Trashes", a
// mount's own ".Trash-<uid>", or a user's folder in a mount's shared ".Trash".
bool trash_piece(std::string_view previous, std::string_view piece) {
  return piece == ".Trashes" || (piece.starts_with(".Trash-") && all_digits(piece.substr(7))) ||
         (previous == ".Trash" && all_digits(piece));
}

}  // namespace

bool in_a_trash(std::string_view resolved, std::string_view home_trash) {
  if (!home_trash.empty() && at_or_inside(resolved, home_trash)) return true;
  bool found = false;
  std::string_view previous;
  for_each_component(resolved, [&](std::string_view piece) {
    if (trash_piece(previous, piece)) found = true;
    previous = piece;
  });
  return found;
}

bool entry_is_a_trash(std::string_view folder_name, std::string_view name, std::string_view resolved,
                      std::string_view home_trash) {
  // The folder lies in no Trash, so of the home Trash only the entry itself can be it.
  return trash_piece(folder_name, name) || (!home_trash.empty() && same_path(resolved, home_trash));
}

std::string home_trash_folder() {
  const std::string path = home_trash_place();
  if (path.empty()) return std::string();
  auto resolved = canonical_path(path);
  return resolved ? *resolved : std::string();
}

TrashRule::TrashRule() : home_trash_(home_trash_folder()) {}

std::string TrashRule::resolved(std::string_view path) {
  auto target = trash_target(path);
  return target ? *target : std::string(path);
}

bool TrashRule::holds(std::string_view path) const { return holds_resolved(resolved(path)); }

}  // namespace zelvo
