// One metadata read of an entry, with its birth time. Apart from the listing, so that a test
// binary may put a listing of its own in place of the system's.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/listing.hpp"

namespace zelvo {

bool read_entry(int dir, const char* path, EntryMeta& out) {
  struct stat st;
  const bool self = path[0] == '\0' && dir != AT_FDCWD;
  if ((self ? ::fstat(dir, &st) : ::fstatat(dir, path, &st, AT_SYMLINK_NOFOLLOW)) != 0) return false;
  out.device = st.st_dev;
  out.inode = st.st_ino;
  out.mode = st.st_mode;
  out.blocks = static_cast<std::uint64_t>(st.st_blocks);
  out.modified = st.st_mtimespec.tv_sec;
  out.has_birth = true;
  out.birth_sec = st.st_birthtimespec.tv_sec;
  out.birth_nsec = static_cast<std::uint32_t>(st.st_birthtimespec.tv_nsec);
  return true;
}

}  // namespace zelvo
