#include "platform/trash_places.hpp"

#include "base/paths.hpp"

namespace zelvo {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool in_a_trash(std::string_view resolved, std::string_view home_trash) {
  if (!home_trash.empty() && at_or_inside(resolved, home_trash)) return true;
  bool found = false;
  std::string_view previous;
  for_each_component(resolved, [&](std::string_view piece) {
    if (piece == ".Trashes" || (piece.starts_with(".Trash-") && all_digits(piece.substr(7))) ||
        (previous == ".Trash" && all_digits(piece))) {
      found = true;
    }
    previous = piece;
  });
  return found;
}

}  // namespace zelvo
