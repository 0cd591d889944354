/*
 * Reads a whole regular file into memory when it holds at most `cap` bytes, and gives none for
 * other file types, for a file already larger than `cap` per fstat, and for one that grows past
 * `cap` while it is read.
 */
#include "base/small_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "base/fd.hpp"

namespace zelvo {

std::optional<std::string> read_small_file(const std::string& path, std::size_t cap) {
  // open would stop at an embedded NUL and open a different, shorter path.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return std::nullopt;
  struct stat st {};
  // fstat on the descriptor checks the file actually opened, not whatever the name points to by
  // now.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > cap) {
    return std::nullopt;
  }
  std::string out(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t got = 0;
  // One byte beyond the size seen: a file that grew past the cap meanwhile is refused too.
  while (got < out.size()) {
    const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got > cap) return std::nullopt;
    // A full buffer means the file grew; it doubles but never past cap + 1, so reaching cap + 1
    // bytes trips the check above.
    if (got == out.size()) out.resize(std::min(cap + 1, out.size() * 2));
  }
  out.resize(got);
  return out;
}

}  // namespace zelvo
