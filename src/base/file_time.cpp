/*
 * Reads a path's modification seconds through stat; an embedded NUL is refused, since c_str would
 * end the path there.
 */
#include "base/file_time.hpp"

#include <sys/stat.h>

namespace zelvo {

std::optional<std::uint64_t> modified_secs(const std::string& path) {
  struct stat st {};
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (st.st_mtime < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_mtime);
}

}  // namespace zelvo
