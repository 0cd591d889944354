/*
 * Parses the text of a user-dirs.dirs file into the six named folders. parse_user_dirs finds the
 * key and the opening quote of each assignment, then passes the rest of the line to folder_of.
 * folder_of expands a leading $HOME, unescapes backslashes, checks the closing quote and the
 * length, and trims trailing slashes. A later line for the same name overwrites an earlier one,
 * and a value that folder_of rejects leaves the field as it was.
 */
#include "platform/linux/user_dirs.hpp"

#include <climits>

#include "base/lines.hpp"
#include "base/paths.hpp"

namespace zelvo {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void skip_blanks(std::string_view& s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
}

// The folder a value names, or none when it names none. `rest` starts after the opening quote.
std::optional<std::string> folder_of(std::string_view rest, std::string_view home) {
  std::string out;
  std::string base(home);  // without its trailing slashes: "/" becomes empty
  while (!base.empty() && base.back() == '/') base.pop_back();
  bool in_home = false;
  // "$HOME" counts only as a whole word: "$HOMEX/a" fails here and, since it does not start with
  // '/', is rejected below.
  if (rest.starts_with("$HOME") && (rest.size() == 5 || rest[5] == '/' || rest[5] == '"')) {
    // A relative home would make the expanded folder relative, so the value is rejected.
    if (!home.starts_with('/')) return std::nullopt;
    in_home = true;
    // With home "/home/ann/", base is "/home/ann", and `$HOME/Music"` yields "/home/ann/Music".
    out = base;
    rest.remove_prefix(5);
  } else if (!rest.starts_with('/')) {
    return std::nullopt;
  }
  bool closed = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '"') {
      closed = true;
      break;
    }
    if (c == '\\') {
      // A backslash as the last byte ends the loop before any closing quote, so the value is
      // rejected.
      if (++i == rest.size()) break;
      c = rest[i];
    }
    // Keeps the result below PATH_MAX bytes so that the path still fits once NUL-terminated.
    if (c == '\0' || out.size() >= PATH_MAX - 1) return std::nullopt;
    out.push_back(c);
  }
  // Bytes after the closing quote are ignored.
  if (!closed) return std::nullopt;
  while (!out.empty() && out.back() == '/') out.pop_back();
  // The home folder itself: the desktop has turned this folder off.
  if (in_home && out == base) return std::string();
  // Only a value made solely of slashes, such as "/" or "//", is empty here, and it stands for the
  // root folder.
  if (out.empty()) out = "/";
  return out;
}

}  // namespace

UserDirs parse_user_dirs(std::string_view text, std::string_view home) {
  UserDirs dirs;
  // Member pointers let one loop assign whichever field a line's name selects; a name not in this
  // table matches nothing, and its line has no effect.
  const std::pair<std::string_view, std::optional<std::string> UserDirs::*> names[] = {
      {"DESKTOP", &UserDirs::desktop},   {"DOCUMENTS", &UserDirs::documents}, {"DOWNLOAD", &UserDirs::download},
      {"MUSIC", &UserDirs::music},       {"PICTURES", &UserDirs::pictures},   {"VIDEOS", &UserDirs::videos},
  };
  // A line cut off by the byte limit usually lacks its closing quote and is rejected.
  for (std::string_view line : lines(text.substr(0, kUserDirsMaxBytes))) {
    skip_blanks(line);
    // Comment lines fail here, since they start with '#'.
    if (!line.starts_with("XDG_")) continue;
    line.remove_prefix(4);
    // The name ends at the first "_DIR", so "XDG_FOO_DIR_DIR" gives the name "FOO".
    const auto end = line.find("_DIR");
    if (end == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, end);
    line.remove_prefix(end + 4);
    skip_blanks(line);
    if (!line.starts_with('=')) continue;
    line.remove_prefix(1);
    skip_blanks(line);
    if (!line.starts_with('"')) continue;
    line.remove_prefix(1);
    for (const auto& [key, member] : names) {
      if (name != key) continue;
      if (auto folder = folder_of(line, home)) dirs.*member = std::move(*folder);
    }
  }
  return dirs;
}

}  // namespace zelvo
