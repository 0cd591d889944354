#pragma once
// Small helpers for building walk fixtures with known allocated sizes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/child_process.hpp"

namespace zelvo::testing {

// Allocated bytes (blocks times 512) of the entry itself, links not followed.
inline std::uint64_t allocated_of(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return ~0ull;
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

// A file that occupies `bytes` of space without writing them; returns what it really occupies.
inline std::uint64_t sized_file(const std::string& path, std::uint64_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return ~0ull;
  if (bytes) (void)::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
  ::close(fd);
  return allocated_of(path);
}

// Entry names in the order the folder's listing delivers them.
inline std::vector<std::string> listing_order(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  return names;
}

// What find says is below `root`, folders' own blocks left out, as the walks count.
struct FindTotals {
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
};
inline FindTotals find_totals(const std::string& root) {
  FindTotals t;
  auto find = run_program({"find", root, "-not", "-type", "d", "-printf", "%b\\n"});
  if (!find || !find->succeeded()) return {~0ull, ~0ull};
  for (std::size_t pos = 0, nl; (nl = find->out.find('\n', pos)) != std::string::npos; pos = nl + 1) {
    t.bytes += std::stoull(find->out.substr(pos, nl - pos)) * 512;
    ++t.files;
  }
  return t;
}

}  // namespace zelvo::testing
