// Serves a FUSE file system on a thread of its own, passing each operation through to a backing
// folder that is opened once and named relative to that descriptor. `mount` builds a State holding
// the options, backing path, folder descriptor, fuse handle and serving thread, and hands its
// address to fuse_new. The callbacks reach that State through the request context, so they work
// only on requests served after `mount` has set it up. The options change only getattr (folder
// inode numbers), rename and link (flag refusal, swaps, a hook before a plain rename).
#define FUSE_USE_VERSION 35
#include "support/odd_fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <thread>

#include "support/swap_at_rename.hpp"

namespace zelvo::testing {

// Shared by every callback; `root` is the descriptor that all the *at calls resolve mount paths
// against.
struct OddFs::State {
  OddFsOptions options;
  std::string backing;
  int root = -1;
  struct fuse* fuse = nullptr;
  std::thread loop;
};

namespace {

// The context's private data is what on_init returned, which is the State address given to
// fuse_new, so this holds only inside a request.
OddFs::State& state() { return *static_cast<OddFs::State*>(fuse_get_context()->private_data); }
int root() { return state().root; }
// The backing folder's name for a path of the mount.
const char* rel(const char* path) { return path[1] == '\0' ? "." : path + 1; }
// Must run straight after the failing call, before anything else can change errno; FUSE takes the
// negated errno as the error.
int fail() { return -errno; }

// use_ino passes st_ino through to callers, and zero timeouts make the kernel ask again on each
// lookup, so changes made directly in the backing folder show at once.
void* on_init(struct fuse_conn_info*, struct fuse_config* cfg) {
  cfg->use_ino = 1;
  cfg->hard_remove = 1;
  cfg->attr_timeout = 0;
  cfg->entry_timeout = 0;
  cfg->negative_timeout = 0;
  return fuse_get_context()->private_data;
}

int on_getattr(const char* path, struct stat* st, struct fuse_file_info*) {
  if (::fstatat(root(), rel(path), st, AT_SYMLINK_NOFOLLOW) != 0) return fail();
  if (state().options.path_numbered_folders && S_ISDIR(st->st_mode)) {
    // Bit 40 is set and bit 63 cleared, so a hash of 0 becomes 2^40: the number is never zero and
    // stays below 2^63.
    st->st_ino = (std::hash<std::string>{}(path) | (ino_t{1} << 40)) & ~(ino_t{1} << 63);
  }
  return 0;
}

int on_readlink(const char* path, char* buf, size_t size) {
  const ssize_t n = ::readlinkat(root(), rel(path), buf, size - 1);
  if (n < 0) return fail();
  buf[n] = '\0';
  return 0;
}

int on_mkdir(const char* path, mode_t mode) { return ::mkdirat(root(), rel(path), mode) == 0 ? 0 : fail(); }
int on_unlink(const char* path) { return ::unlinkat(root(), rel(path), 0) == 0 ? 0 : fail(); }
int on_rmdir(const char* path) { return ::unlinkat(root(), rel(path), AT_REMOVEDIR) == 0 ? 0 : fail(); }
int on_symlink(const char* target, const char* path) {
  return ::symlinkat(target, root(), rel(path)) == 0 ? 0 : fail();
}

// As on a file system without the no-replace rename: any flag is refused, unless honoured.
int on_rename(const char* from, const char* to, unsigned int flags) {
  if (flags != 0) {
    // Only RENAME_NOREPLACE on its own is carried out; any other flag or combination gives EINVAL,
    // even when honour_no_replace is set.
    if (!state().options.honour_no_replace || flags != RENAME_NOREPLACE) return -EINVAL;
    if (state().options.swap_at_rename) swap_if_asked(root(), rel(from));
    return ::renameat2(root(), rel(from), root(), rel(to), flags) == 0 ? 0 : fail();
  }
  if (state().options.swap_at_rename) swap_if_asked(root(), rel(from));
  struct stat st;
  // fstatat failing means the target name is free; the hook gets backing plus the mount path, so
  // "/a" becomes backing + "/a".
  if (state().options.before_plain_rename && ::fstatat(root(), rel(to), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    state().options.before_plain_rename(state().backing + to);
  }
  return ::renameat(root(), rel(from), root(), rel(to)) == 0 ? 0 : fail();
}

int on_link(const char* from, const char* to) {
  if (state().options.swap_at_rename) swap_if_asked(root(), rel(from));
  return ::linkat(root(), rel(from), root(), rel(to), 0) == 0 ? 0 : fail();
}

int on_chmod(const char* path, mode_t mode, struct fuse_file_info*) {
  return ::fchmodat(root(), rel(path), mode, 0) == 0 ? 0 : fail();
}

int on_chown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info*) {
  return ::fchownat(root(), rel(path), uid, gid, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : fail();
}

int on_truncate(const char* path, off_t size, struct fuse_file_info* fi) {
  // A non-null `fi` means the file is already open, so its descriptor is truncated instead of the
  // path being reopened.
  if (fi) return ::ftruncate(static_cast<int>(fi->fh), size) == 0 ? 0 : fail();
  const int fd = ::openat(root(), rel(path), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return fail();
  const int r = ::ftruncate(fd, size) == 0 ? 0 : fail();
  ::close(fd);
  return r;
}

int on_utimens(const char* path, const struct timespec tv[2], struct fuse_file_info*) {
  return ::utimensat(root(), rel(path), tv, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : fail();
}

int on_open(const char* path, struct fuse_file_info* fi) {
  // The caller's flags are passed through; `fh` keeps the descriptor until on_release closes it.
  const int fd = ::openat(root(), rel(path), fi->flags | O_CLOEXEC);
  if (fd < 0) return fail();
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}

int on_create(const char* path, mode_t mode, struct fuse_file_info* fi) {
  const int fd = ::openat(root(), rel(path), fi->flags | O_CREAT | O_CLOEXEC, mode);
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

int on_statfs(const char*, struct statvfs* st) { return ::fstatvfs(root(), st) == 0 ? 0 : fail(); }

int on_readdir(const char* path, void* buf, fuse_fill_dir_t filler, off_t, struct fuse_file_info*,
               enum fuse_readdir_flags) {
  const int fd = ::openat(root(), rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail();
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int r = fail();
    ::close(fd);
    return r;
  }
  while (const dirent* e = ::readdir(dir)) {
    // No stat is passed, so inode numbers and types come from later getattr calls; a nonzero
    // result from filler means the buffer is full.
    if (filler(buf, e->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
  }
  ::closedir(dir);
  return 0;
}

struct fuse_operations operations() {
  struct fuse_operations ops {};
  ops.init = on_init;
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
  ops.utimens = on_utimens;
  ops.open = on_open;
  ops.create = on_create;
  ops.read = on_read;
  ops.write = on_write;
  ops.release = on_release;
  ops.fsync = on_fsync;
  ops.statfs = on_statfs;
  ops.readdir = on_readdir;
  return ops;
}

}  // namespace

OddFs::OddFs(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<OddFs> OddFs::mount(const std::string& backing, const std::string& mount_point,
                                    OddFsOptions options) {
  // The State must exist before fuse_new, since its address becomes the private data every
  // callback reads.
  auto s = std::make_unique<State>();
  s->options = std::move(options);
  s->backing = backing;
  s->root = ::open(backing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (s->root < 0) return nullptr;
  char name[] = "oddfs";
  char* argv[] = {name, nullptr};
  // Only a program name is passed, so the library runs with its default options.
  struct fuse_args args = FUSE_ARGS_INIT(1, argv);
  const struct fuse_operations ops = operations();
  s->fuse = fuse_new(&args, &ops, sizeof ops, s.get());
  if (!s->fuse) {
    ::close(s->root);
    return nullptr;
  }
  // On a failed mount the fuse handle is destroyed before the folder descriptor is closed, and no
  // thread has been started yet.
  if (fuse_mount(s->fuse, mount_point.c_str()) != 0) {
    fuse_destroy(s->fuse);
    ::close(s->root);
    return nullptr;
  }
  struct fuse* f = s->fuse;
  // The thread captures only the fuse handle; the callbacks still reach the State through the
  // context.
  s->loop = std::thread([f] { fuse_loop(f); });
  return std::unique_ptr<OddFs>(new OddFs(std::move(s)));
}

OddFs::~OddFs() {
  // The serving thread may be waiting on a request that never comes; the child that mounted the
  // file system ends with it, and the mount with its namespace.
  // Its state stays too, for a request still being served.
  State* s = state_.release();
  // fuse_exit asks the loop to stop and the unmount ends the kernel side; the thread is detached
  // rather than joined, since the loop may still be waiting.
  fuse_exit(s->fuse);
  fuse_unmount(s->fuse);
  s->loop.detach();
}

}  // namespace zelvo::testing
