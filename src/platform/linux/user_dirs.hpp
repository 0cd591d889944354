#pragma once
// The XDG user folders as the desktop writes them in user-dirs.dirs: lines such as
// XDG_DOWNLOAD_DIR="$HOME/Downloads", in the user's own language (~/Dokumente, ~/Bilder, ...).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// A file longer than this is no file the desktop wrote: only its first part is read.
inline constexpr std::size_t kUserDirsMaxBytes = 64 * 1024;

// Each folder the file names, as bytes: absent when no line names it (the desktop's default
// applies), empty when its line names the home folder itself, which is how a desktop turns that
// folder off.
struct UserDirs {
  std::optional<std::string> desktop, documents, download, music, pictures, videos;
};

// Pure, any thread. Reads lines `XDG_<NAME>_DIR="<value>"` (blanks around the "=" and before the
// name allowed, lines starting with "#" and any other line passed over), the last line of a name
// counting. A value is "$HOME" alone or followed by "/..." (inside `home`), or an absolute path;
// any other value (a relative one, "~/...", "${HOME}") is no folder, as the standard says, and
// its line is passed over. A backslash takes the next byte as it is; trailing slashes go. A value
// holding a NUL, without its closing quote, or longer than a path may be, is passed over too.
UserDirs parse_user_dirs(std::string_view text, std::string_view home);

}  // namespace zelvo
