#include <fcntl.h>
#include <unistd.h>

#include "platform/listing.hpp"

namespace zelvo {

// The directory stream takes over the descriptor it is given, so it gets a copy of the caller's.
void read_listing(int fd, Listing& out) {
  const int dup_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (dup_fd < 0) return;
  DIR* dir = ::fdopendir(dup_fd);
  if (!dir) {
    ::close(dup_fd);
    return;
  }
  while (const dirent* d = ::readdir(dir)) out.add(d->d_name, d->d_type);
  ::closedir(dir);
}

}  // namespace zelvo
