// One metadata read of an entry, with its birth time, by statx. Apart from the listing, so that a
// test binary may put a listing of its own in place of the system's.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/listing.hpp"

namespace zelvo {

// statx asked for what the walks use and the birth time in the same read: the walk costs one
// metadata read per entry either way.
bool read_entry(int dir, const char* path, EntryMeta& out) {
  struct statx sx {};
  // "" names the open folder itself, never the current one.
  const bool self = path[0] == '\0' && dir != AT_FDCWD;
  const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (self ? AT_EMPTY_PATH : 0);
  constexpr unsigned kMask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_BLOCKS | STATX_MTIME | STATX_BTIME;
  if (::statx(dir, path, flags, kMask, &sx) != 0) return false;
  out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  out.inode = sx.stx_ino;
  out.mode = sx.stx_mode;
  out.blocks = sx.stx_blocks;
  out.modified = sx.stx_mtime.tv_sec;
  out.has_birth = (sx.stx_mask & STATX_BTIME) != 0;
  out.birth_sec = out.has_birth ? sx.stx_btime.tv_sec : 0;
  out.birth_nsec = out.has_birth ? sx.stx_btime.tv_nsec : 0;
  return true;
}

}  // namespace zelvo
