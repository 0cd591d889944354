#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/os_error.hpp"
#include "platform/paths.hpp"
#include "platform/trash.hpp"

namespace zelvo {
namespace {

Error fail(std::string_view what) { return Error{std::string(kTrashLeadIn) + std::string(what)}; }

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

}  // namespace

Result<std::string> trash_target(std::string_view path) {
  if (path.empty()) return fail("the path is empty");
  // The system would read the path only up to the NUL and act on another item.
  if (path.find('\0') != std::string_view::npos) return fail("the path contains a NUL character");

  std::string absolute;
  if (path.front() == '/') {
    absolute = path;
  } else {
    std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
    if (!cwd) return fail("the current folder cannot be determined: " + os_error_text(errno));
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
  if (names_root_as_written(absolute)) return fail("the root folder is never moved");

  size_t cut = absolute.find_last_of('/');
  std::string name = absolute.substr(cut + 1);
  if (name == "..") {
    // "/a/b/.." is the folder "/a/b" leads up to, which may be the root itself.
    auto self = canonical_path(absolute);
    if (!self) return fail("the item cannot be resolved: " + self.error());
    if (is_root(*self)) return fail("the root folder is never moved");
    return *self;
  }
  std::string parent = absolute.substr(0, cut);
  if (parent.empty()) parent = "/";
  auto folder = canonical_path(parent);
  if (!folder) return fail("the folder that holds the item cannot be resolved: " + folder.error());
  return join_path(*folder, name);
}

}  // namespace zelvo
