#pragma once
// Paths are bytes. These helpers keep the meanings the commands rely on, which differ from
// std::filesystem's (its filename() of "/a/b/" is empty; here the final component is "b").
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// The last normal component: trailing separators and "." pieces are ignored; a path that ends in
// ".." or has no normal component ("/", ".", "") has none.
std::optional<std::string_view> final_component(std::string_view path);

// `name` below `base` with exactly one separator between them; an absolute `name` stands alone.
std::string join_path(std::string_view base, std::string_view name);

// HOME when set and not empty, else the current user's entry in the user database, else none.
std::optional<std::string> home_folder();

}  // namespace zelvo
