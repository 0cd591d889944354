#pragma once
// Paths are bytes. These helpers keep the meanings the commands rely on, which differ from
// std::filesystem's (its filename() of "/a/b/" is empty; here the final component is "b").
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace zelvo {

// Calls f(piece) for each piece between separators, in order, leaving out empty pieces (from
// "//" or a trailing "/") and "." pieces; ".." pieces are passed on.
template <class F>
void for_each_component(std::string_view path, F&& f) {
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    const std::string_view piece = path.substr(i, j - i);
    if (!piece.empty() && piece != ".") f(piece);
    i = j + 1;
  }
}

// Component-by-component comparison of paths ("//" and "." pieces ignored, ".." kept as a piece):
// a proper prefix sorts first, and /a/b before /a-b.
bool path_less(std::string_view a, std::string_view b);
bool same_path(std::string_view a, std::string_view b);
// True when `path` lies strictly inside `root`, both read component by component.
bool strictly_inside(std::string_view path, std::string_view root);
bool at_or_inside(std::string_view path, std::string_view root);

// The components for_each_component gives, and whether `path`'s begin with `prefix` (taken once
// from another path, so a check over many paths splits that one only once).
std::vector<std::string_view> path_components(std::string_view path);
bool begins_with_components(std::string_view path, const std::vector<std::string_view>& prefix, bool strictly);

// A name that can stand for one entry of a folder: not empty, not "." or "..", no "/" or NUL.
bool plain_component(std::string_view name);

// The last normal component: trailing separators and "." pieces are ignored; a path that ends in
// ".." or has no normal component ("/", ".", "") has none.
std::optional<std::string_view> final_component(std::string_view path);

// `name` below `base` with exactly one separator between them; an absolute `name` stands alone.
std::string join_path(std::string_view base, std::string_view name);

// The target of a symbolic link as its bytes, or none when `path` is not a readable link.
std::optional<std::string> read_link(const std::string& path);

// The absolute path with every link and "." or ".." resolved; the system's text when it cannot be.
Result<std::string> canonical_path(const std::string& path);

// The folder that holds `path` as written, always strictly shorter; none for "/", "" and a path
// without a "/" (a loop going up from any path ends).
std::optional<std::string> enclosing_folder(std::string_view path);

// An XDG base folder: `value` (the variable's) when absolute, else `fallback` inside `home`. A
// relative value is ignored, as the base-directory rules say.
std::string xdg_base_folder(const char* value, std::string_view home, std::string_view fallback);

// HOME when set and not empty, else the current user's entry in the user database, else none.
std::optional<std::string> home_folder();

}  // namespace zelvo
