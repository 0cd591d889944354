#include <sys/syscall.h>
#include <unistd.h>

#include <memory>

#include "platform/listing.hpp"

namespace zelvo {
namespace {
constexpr std::size_t kListBufferBytes = 64 * 1024;
}

// Straight into a large per-thread buffer: one call per 64 KiB of entries, plus the one that
// reports the end.
void read_listing(int fd, Listing& out) {
  thread_local std::unique_ptr<char[]> buffer(new char[kListBufferBytes]);
  char* buf = buffer.get();
  for (;;) {
    const long n = ::syscall(SYS_getdents64, fd, buf, kListBufferBytes);
    if (n <= 0) break;
    for (long pos = 0; pos < n;) {
      // struct linux_dirent64: u64 ino, s64 off, u16 reclen, u8 type, char name[]
      std::uint16_t reclen;
      std::memcpy(&reclen, buf + pos + 16, sizeof reclen);
      out.add(buf + pos + 19, static_cast<unsigned char>(buf[pos + 18]));
      pos += reclen;
    }
  }
}

}  // namespace zelvo
