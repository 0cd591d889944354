#include "platform/removal/trash_places.hpp"

#include "base/paths.hpp"
#include "platform/removal/resolve.hpp"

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
  return TrashRule(std::string(home_trash)).holds_resolved(resolved);
}

std::string home_trash_folder() {
  const std::string path = home_trash_place();
  if (path.empty()) return std::string();
  auto resolved = canonical_path(path);
  return resolved ? *resolved : std::string();
}

TrashRule::TrashRule() : TrashRule(home_trash_folder()) {}

TrashRule::TrashRule(std::string home_trash) : home_trash_(std::move(home_trash)) {
  if (home_trash_.empty()) return;
  for_each_component(home_trash_, [&](std::string_view piece) { home_pieces_.emplace_back(piece); });
}

TrashStanding TrashRule::standing_of_entry(const TrashStanding& folder, std::string_view folder_name,
                                           std::string_view name) const {
  TrashStanding entry;
  const auto matched = static_cast<std::size_t>(folder.home_pieces);
  if (folder.home_pieces >= 0 && matched < home_pieces_.size() && name == home_pieces_[matched]) {
    entry.home_pieces = folder.home_pieces + 1;
  }
  const bool is_home = !home_pieces_.empty() && static_cast<std::size_t>(entry.home_pieces) == home_pieces_.size();
  entry.in = folder.in || is_home || trash_piece(folder_name, name);
  return entry;
}

TrashStanding TrashRule::standing_of(std::string_view resolved) const {
  // The root folder is every path's first piece; with no home Trash nothing matches it.
  TrashStanding at{false, home_pieces_.empty() ? -1 : 0};
  // "." and ".." pieces are never in a resolved path; an empty home Trash matches nothing.
  std::string_view previous;
  for_each_component(resolved, [&](std::string_view piece) {
    at = standing_of_entry(at, previous, piece);
    previous = piece;
  });
  return at;
}

std::string TrashRule::resolved(std::string_view path) {
  auto target = trash_target(path);
  return target ? *target : std::string(path);
}

bool TrashRule::holds(std::string_view path) const { return holds_resolved(resolved(path)); }

}  // namespace zelvo
