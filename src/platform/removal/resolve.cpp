#include "platform/removal/resolve.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/may_block.hpp"
#include "base/os_error.hpp"
#include "base/paths.hpp"

namespace zelvo {
namespace {

bool is_root(std::string_view path) { return path.find_first_not_of('/') == std::string_view::npos; }

// The path read as text alone, without asking the file system: "." pieces dropped and each ".."
// taking back the piece before it. True when nothing is left, as for "/a/.." whatever "/a" is.
bool names_root_as_written(std::string_view absolute) {
  size_t depth = 0;
  for_each_component(absolute, [&](std::string_view piece) {
    if (piece != "..") {
      ++depth;
    } else if (depth > 0) {
      --depth;
    }
  });
  return depth == 0;
}

Refusal unresolved(std::string_view what, const Error& why) {
  // canonical_path passes the system's text on; "does not exist" is the one the callers act on.
  const Refused kind = why.text == os_error_text(ENOENT) ? Refused::absent : Refused::io;
  return refusal(kind, std::string(what) + why.text);
}

}  // namespace

Removal<std::string> trash_target(std::string_view path) {
  ZELVO_MAY_BLOCK();
  if (path.empty()) return refusal(Refused::not_allowed, "the path is empty");
  // The system would read the path only up to the NUL and act on another item.
  if (path.find('\0') != std::string_view::npos) return refusal(Refused::not_allowed, "the path contains a NUL character");

  std::string absolute;
  if (path.front() == '/') {
    absolute = path;
  } else {
    std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
    if (!cwd) return refusal(Refused::io, "the current folder cannot be determined: " + os_error_text(errno));
    absolute = join_path(cwd.get(), path);
  }

  // Trailing separators and "." pieces name the same item: "/a/./" is "/a", "/." and "//" are "/".
  for (;;) {
    if (absolute.size() > 1 && absolute.back() == '/') {
      absolute.pop_back();
    } else if (absolute.size() >= 2 && absolute.ends_with("/.")) {
      absolute.resize(absolute.size() - 1);
    } else {
      break;
    }
  }
  // Either reading of the path, as written or as the system resolves it, that comes to the root
  // refuses the move.
  if (names_root_as_written(absolute)) return refusal(Refused::not_allowed, "the root folder is never moved");

  const size_t cut = absolute.find_last_of('/');
  const std::string name = absolute.substr(cut + 1);
  if (name == "..") {
    // "/a/b/.." is the folder "/a/b" leads up to, which may be the root itself.
    auto self = canonical_path(absolute);
    if (!self) return unresolved("the item cannot be resolved: ", Error{self.error()});
    if (is_root(*self)) return refusal(Refused::not_allowed, "the root folder is never moved");
    return *self;
  }
  std::string parent = absolute.substr(0, cut);
  if (parent.empty()) parent = "/";
  auto folder = canonical_path(parent);
  if (!folder) return unresolved("the folder that holds the item cannot be resolved: ", Error{folder.error()});
  return join_path(*folder, name);
}

}  // namespace zelvo
