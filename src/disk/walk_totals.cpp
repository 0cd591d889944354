/*
 * Maps a walk's failure reason to the text a failed scan ends with (empty for kNone), and decides
 * skipping by looking a path up in the platform's walk skip list.
 */
#include "disk/walk_totals.hpp"

#include "platform/skip_list.hpp"

namespace zelvo {

std::string_view failure_text(WalkFailure failure) {
  switch (failure) {
    case WalkFailure::kNone:
      return "";
    case WalkFailure::kDescriptors:
      return "too many open files";
    case WalkFailure::kSystemDescriptors:
      return "too many open files in the system";
  }
  return "";
}

bool should_skip(std::string_view path) { return skip_lists::listed(path, walk_skip_list()); }

}  // namespace zelvo
