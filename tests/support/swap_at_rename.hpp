#pragma once
// What another program could do at the very moment of a rename, done by the tests' passthrough file
// systems themselves inside their rename and link handlers: an entry named "swap-at-rename..."
// is first exchanged with its sibling of the same name plus ".other". The kernel has then already
// chosen what to rename by its name, while the file system finds the other entry there.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

namespace zelvo::testing {

inline constexpr char kSwapAtRename[] = "swap-at-rename";

// `from` is the source relative to the backing folder `root`.
inline void swap_if_asked(int root, const char* from) {
  const char* base = strrchr(from, '/');
  base = base ? base + 1 : from;
  if (strncmp(base, kSwapAtRename, sizeof kSwapAtRename - 1) != 0) return;
  const std::string item = from;
  const std::string other = item + ".other";
  const std::string aside = item + ".swapping";
  struct stat st;
  if (::fstatat(root, other.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (::renameat(root, item.c_str(), root, aside.c_str()) != 0) return;
  ::renameat(root, other.c_str(), root, item.c_str());
  ::renameat(root, aside.c_str(), root, other.c_str());
}

}  // namespace zelvo::testing
