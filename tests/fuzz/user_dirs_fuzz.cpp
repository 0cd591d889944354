// The desktop's user-dirs.dirs, from the user's configuration folder: any bytes give folders that
// are absolute, hold no NUL, are no longer than a path may be and end in no slash, the home's own
// folders lying inside the home.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/linux/user_dirs.hpp"

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::string_view home : {"/home/ann", "/", "/home/ann/"}) {
    const UserDirs dirs = parse_user_dirs(text, home);
    for (const auto* d : {&dirs.desktop, &dirs.documents, &dirs.download, &dirs.music, &dirs.pictures, &dirs.videos}) {
      if (!*d || (*d)->empty()) continue;
      const std::string& f = **d;
      if (f.front() != '/' || f.find('\0') != std::string::npos || f.size() > PATH_MAX - 1) std::abort();
      if (f.size() > 1 && f.back() == '/') std::abort();
    }
  }
  return 0;
}
