#pragma once
// Small helpers for building walk fixtures with known allocated sizes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/child_process.hpp"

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

// A chain of `depth` nested folders named `name` below `root`, with a small file every `every`
// levels and at the bottom; built and taken down relative to descriptors, since its paths are far
// longer than a path may be. Returns what was made, counted as it was made.
inline FindTotals make_chain(const std::string& root, const std::string& name, int depth, int every) {
  FindTotals made;
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 1; level <= depth && fd >= 0; ++level) {
    if (::mkdirat(fd, name.c_str(), 0755) != 0) return {~0ull, ~0ull};
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    if (level % every == 0 || level == depth) {
      const int f = ::openat(fd, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      struct stat st;
      if (f < 0 || ::write(f, "hello", 5) != 5 || ::fstat(f, &st) != 0) return {~0ull, ~0ull};
      ::close(f);
      made.bytes += static_cast<std::uint64_t>(st.st_blocks) * 512;
      ++made.files;
    }
  }
  if (fd < 0) return {~0ull, ~0ull};
  ::close(fd);
  return made;
}

// Removes what make_chain made, from the bottom up.
inline void remove_chain(const std::string& root, const std::string& name) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int depth = 0;
  for (int next; fd >= 0 && (next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0; ++depth) {
    ::close(fd);
    fd = next;
  }
  for (; depth > 0 && fd >= 0; --depth) {
    ::unlinkat(fd, "f.txt", 0);
    const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ::unlinkat(up, name.c_str(), AT_REMOVEDIR);
    fd = up;
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace zelvo::testing
