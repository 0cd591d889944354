// A libfuse2 file system of the tests' own, passing everything through to a backing folder as
// libfuse2 file systems do: renames carry no flags (the kernel then answers EINVAL for a rename
// that may not replace), and without "-o use_ino" the inode numbers are the library's own node
// numbers, not the backing folder's. libfuse2 and libfuse3 cannot share a process, so this is a
// program of its own, started as a child:
//   fuse2_passthrough BACKING MOUNTPOINT [--one-link] [fuse options...]
// With --one-link every entry but a folder says it has one link, as some stores do whatever
// links they hold.
// It serves in the foreground, one request at a time, until unmounted or killed.
//
// It swaps entries at the rename as support/swap_at_rename.hpp says.
#define FUSE_USE_VERSION 26
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/swap_at_rename.hpp"

namespace {

int g_root = -1;
bool g_one_link = false;

const char* rel(const char* path) { return path[1] == '\0' ? "." : path + 1; }
int fail() { return -errno; }

int on_getattr(const char* path, struct stat* st) {
  if (::fstatat(g_root, rel(path), st, AT_SYMLINK_NOFOLLOW) != 0) return fail();
  if (g_one_link && !S_ISDIR(st->st_mode)) st->st_nlink = 1;
  return 0;
}
int on_readlink(const char* path, char* buf, size_t size) {
  const ssize_t n = ::readlinkat(g_root, rel(path), buf, size - 1);
  if (n < 0) return fail();
  buf[n] = '\0';
  return 0;
}
int on_mkdir(const char* path, mode_t mode) { return ::mkdirat(g_root, rel(path), mode) == 0 ? 0 : fail(); }
int on_unlink(const char* path) { return ::unlinkat(g_root, rel(path), 0) == 0 ? 0 : fail(); }
int on_rmdir(const char* path) { return ::unlinkat(g_root, rel(path), AT_REMOVEDIR) == 0 ? 0 : fail(); }
int on_symlink(const char* target, const char* path) {
  return ::symlinkat(target, g_root, rel(path)) == 0 ? 0 : fail();
}
int on_rename(const char* from, const char* to) {
  zelvo::testing::swap_if_asked(g_root, rel(from));
  return ::renameat(g_root, rel(from), g_root, rel(to)) == 0 ? 0 : fail();
}
int on_link(const char* from, const char* to) {
  zelvo::testing::swap_if_asked(g_root, rel(from));
  return ::linkat(g_root, rel(from), g_root, rel(to), 0) == 0 ? 0 : fail();
}
int on_chmod(const char* path, mode_t mode) { return ::fchmodat(g_root, rel(path), mode, 0) == 0 ? 0 : fail(); }
int on_chown(const char* path, uid_t uid, gid_t gid) {
  return ::fchownat(g_root, rel(path), uid, gid, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : fail();
}
int on_truncate(const char* path, off_t size) {
  const int fd = ::openat(g_root, rel(path), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return fail();
  const int r = ::ftruncate(fd, size) == 0 ? 0 : fail();
  ::close(fd);
  return r;
}
int on_ftruncate(const char*, off_t size, struct fuse_file_info* fi) {
  return ::ftruncate(static_cast<int>(fi->fh), size) == 0 ? 0 : fail();
}
int on_utimens(const char* path, const struct timespec tv[2]) {
  return ::utimensat(g_root, rel(path), tv, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : fail();
}
int on_open(const char* path, struct fuse_file_info* fi) {
  const int fd = ::openat(g_root, rel(path), fi->flags | O_CLOEXEC);
  if (fd < 0) return fail();
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}
int on_create(const char* path, mode_t mode, struct fuse_file_info* fi) {
  const int fd = ::openat(g_root, rel(path), fi->flags | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return fail();
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}
int on_read(const char*, char* buf, size_t size, off_t at, struct fuse_file_info* fi) {
  const ssize_t n = ::pread(static_cast<int>(fi->fh), buf, size, at);
  return n < 0 ? fail() : static_cast<int>(n);
}
int on_write(const char*, const char* buf, size_t size, off_t at, struct fuse_file_info* fi) {
  const ssize_t n = ::pwrite(static_cast<int>(fi->fh), buf, size, at);
  return n < 0 ? fail() : static_cast<int>(n);
}
int on_release(const char*, struct fuse_file_info* fi) {
  ::close(static_cast<int>(fi->fh));
  return 0;
}
int on_fsync(const char*, int, struct fuse_file_info* fi) {
  return ::fsync(static_cast<int>(fi->fh)) == 0 ? 0 : fail();
}
int on_statfs(const char*, struct statvfs* st) { return ::fstatvfs(g_root, st) == 0 ? 0 : fail(); }
int on_readdir(const char* path, void* buf, fuse_fill_dir_t filler, off_t, struct fuse_file_info*) {
  const int fd = ::openat(g_root, rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail();
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int r = fail();
    ::close(fd);
    return r;
  }
  while (const dirent* e = ::readdir(dir)) {
    struct stat st {};
    st.st_ino = e->d_ino;
    st.st_mode = static_cast<mode_t>(DTTOIF(e->d_type));
    if (filler(buf, e->d_name, &st, 0) != 0) break;
  }
  ::closedir(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s BACKING MOUNTPOINT [fuse options...]\n", argv[0]);
    return 2;
  }
  g_root = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_root < 0) {
    perror(argv[1]);
    return 1;
  }
  struct fuse_operations ops {};
  ops.getattr = on_getattr;
  ops.readlink = on_readlink;
  ops.mkdir = on_mkdir;
  ops.unlink = on_unlink;
  ops.rmdir = on_rmdir;
  ops.symlink = on_symlink;
  ops.rename = on_rename;
  ops.link = on_link;
  ops.chmod = on_chmod;
  ops.chown = on_chown;
  ops.truncate = on_truncate;
  ops.ftruncate = on_ftruncate;
  ops.utimens = on_utimens;
  ops.open = on_open;
  ops.create = on_create;
  ops.read = on_read;
  ops.write = on_write;
  ops.release = on_release;
  ops.fsync = on_fsync;
  ops.statfs = on_statfs;
  ops.readdir = on_readdir;
  // Foreground, one thread; the rest of the options as given.
  std::string prog = argv[0];
  std::string fg = "-f", single = "-s";
  char* args[64];
  int n = 0;
  args[n++] = prog.data();
  args[n++] = argv[2];
  args[n++] = fg.data();
  args[n++] = single.data();
  for (int i = 3; i < argc && n < 63; ++i) {
    if (strcmp(argv[i], "--one-link") == 0) {
      g_one_link = true;
    } else {
      args[n++] = argv[i];
    }
  }
  args[n] = nullptr;
  return fuse_main(n, args, &ops, nullptr);
}
