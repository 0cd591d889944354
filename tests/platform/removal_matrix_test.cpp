// The removal matrix: the same moves, swaps and mounts-at-a-moment on every file system this
// machine can mount, each cell in a child with mounts of its own (support/private_mounts.hpp):
// loop images, FUSE stores and their backing folders all lie in the cell's temporary folder, and
// end with the child. Every cell ends one of two ways, judged by one verdict: moved (a whole
// record, the entry in files/, listed and put back by trash-cli) or refused with the real reason
// and nothing left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/child_process.hpp"
#include "base/fd.hpp"
#include "base/os_error.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "platform/removal/linux/held_checks.hpp"
#include "platform/removal/trash_mover.hpp"
#include "support/child_output.hpp"
#include "support/odd_fs.hpp"
#include "support/private_mounts.hpp"
#include "support/seam_hook.hpp"
#include "support/swap_at_rename.hpp"
#include "support/temp_dir.hpp"
#include "support/test_trash.hpp"

#ifndef ZELVO_FUSE2_PASSTHROUGH
#error "the libfuse2 passthrough's path is given by the build"
#endif

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using At = testing::SeamHook::At;

// ---------------------------------------------------------------------------------------------
// The one door to the facility: every cell moves through here. Success, or the refusal's kind
// and text.
struct Answer {
  bool moved = false;
  std::string why;
  Refused kind = Refused::io;
};
Answer remove_item(std::string_view path) {
  auto done = move_to_trash(path);
  if (done) return {true, ""};
  return {false, done.error(), done.failure().kind};
}

// ---------------------------------------------------------------------------------------------
// The table.

enum class Fs {
  kExt4,
  kXfs,
  kBtrfs,
  kBtrfsSubvolume,  // items inside a subvolume of the mount
  kTmpfs,
  kOverlayUpper,  // items made through the overlay: they lie in its upper layer
  kOverlayLower,  // items of its lower layer, seen through the overlay
  kFat,           // through fusefat
  kExfat,         // through exfat-fuse
  kFuse2KernelNumbers,  // libfuse2 passthrough, the library's own inode numbers
  kFuse2OneLink,        // the same, saying every file has one link, as some stores do
  kFuse2UseIno,         // libfuse2 passthrough with use_ino
  kFuse3NoReplace,      // libfuse3 passthrough by path that honours the no-replace rename
  kFuse3NoFlags,        // libfuse3 passthrough that refuses every rename flag
};

enum class Move {
  kFile,
  kFolder,
  kLink,
  kOddName,      // quotes, a backslash, a percent sign, a newline, non-ASCII letters
  kNotUtf8,      // a name that is not valid UTF-8
  kLongName,     // 255 bytes
  kTakenName,    // a leftover of that name is already in files/
  kSwapAtReach,  // another entry exchanged with the item right after it was reached
  kSwapBeforeRename,
  kSwapAtRename,  // by the file system itself, inside its rename (our passthroughs only)
  kMountAtReach,  // a tmpfs mounted inside the folder item at the same moments
  kMountBeforeRename,
  kMountAtRename,  // the kernel renames in one step: the mount lands on the arrived folder
  // The swap right before the rename on a volume whose Trash does not exist yet: a refusal that
  // comes after the Trash was opened. (The other swaps and mounts find the Trash made, as on a
  // volume used before, so that they show only what their moment does.)
  kLateRefusalNoTrashYet,
};

struct FsInfo {
  Fs fs;
  const char* name;
  bool ours;  // a passthrough of the tests' own, which can swap inside its rename
};
constexpr FsInfo kFileSystems[] = {
    {Fs::kExt4, "ext4", false},
    {Fs::kXfs, "xfs", false},
    {Fs::kBtrfs, "btrfs", false},
    {Fs::kBtrfsSubvolume, "btrfs_subvolume", false},
    {Fs::kTmpfs, "tmpfs", false},
    {Fs::kOverlayUpper, "overlay_upper", false},
    {Fs::kOverlayLower, "overlay_lower", false},
    {Fs::kFat, "fat_fusefat", false},
    {Fs::kExfat, "exfat_fuse", false},
    {Fs::kFuse2KernelNumbers, "fuse2_kernel_numbers", true},
    {Fs::kFuse2OneLink, "fuse2_one_link", true},
    {Fs::kFuse2UseIno, "fuse2_use_ino", true},
    {Fs::kFuse3NoReplace, "fuse3_no_replace", true},
    {Fs::kFuse3NoFlags, "fuse3_no_flags", true},
};

struct MoveInfo {
  Move move;
  const char* name;
};
constexpr MoveInfo kMoves[] = {
    {Move::kFile, "file"},
    {Move::kFolder, "folder"},
    {Move::kLink, "link"},
    {Move::kOddName, "odd_name"},
    {Move::kNotUtf8, "not_utf8"},
    {Move::kLongName, "name_255"},
    {Move::kTakenName, "name_taken"},
    {Move::kSwapAtReach, "swap_at_reach"},
    {Move::kSwapBeforeRename, "swap_before_rename"},
    {Move::kSwapAtRename, "swap_at_rename"},
    {Move::kMountAtReach, "mount_at_reach"},
    {Move::kMountBeforeRename, "mount_before_rename"},
    {Move::kMountAtRename, "mount_at_rename"},
    {Move::kLateRefusalNoTrashYet, "late_refusal_no_trash_yet"},
};

// The one column of known faults: a cell named here fails today for that fault and is skipped
// until it is mended. Remove a line when its mend lands.
struct KnownFault {
  Fs fs;
  Move move;
  const char* fault;
};
const std::vector<KnownFault> kKnownFaults = {};

const char* known_fault(Fs fs, Move move) {
  for (const auto& k : kKnownFaults) {
    if (k.fs == fs && k.move == move) return k.fault;
  }
  return nullptr;
}

// How a cell must end.
struct Expect {
  bool moved = true;
  // For a refusal: what its text must say.
  std::string says;
  // ... and what it must not say (the wrong reason).
  std::string not_says;
};

bool is_swap(Move m) {
  return m == Move::kSwapAtReach || m == Move::kSwapBeforeRename || m == Move::kSwapAtRename ||
         m == Move::kLateRefusalNoTrashYet;
}
// The swaps the test makes itself at a race seam; the one at the rename is the file system's.
bool swapped_at_seam(Move m) { return is_swap(m) && m != Move::kSwapAtRename; }
bool is_mount(Move m) {
  return m == Move::kMountAtReach || m == Move::kMountBeforeRename || m == Move::kMountAtRename;
}

Expect expected(Fs fs, Move move) {
  // A rename within one mount that the file system cannot make (EXDEV): out of a btrfs
  // subvolume, or a folder of the overlay's lower layer. Refused for what it is, never as "another
  // file system than its Trash", whatever else happens at the moment.
  if (fs == Fs::kBtrfsSubvolume || (fs == Fs::kOverlayLower && (move == Move::kFolder || is_mount(move)))) {
    return {false, "", "another file system than its Trash"};
  }
  // fusefat renames a folder onto no entry, not even the empty one made for it, and its plain
  // rename of a folder loses what the folder holds: a folder is refused there.
  if (fs == Fs::kFat && (move == Move::kFolder || move == Move::kMountBeforeRename || move == Move::kMountAtRename)) {
    return {false, "can neither rename without replacing nor link", ""};
  }
  if (is_swap(move)) return {false, "the item changed since it was checked", ""};
  if (is_mount(move)) return {false, "mounted file system", ""};
  return {};
}

struct Cell {
  Fs fs;
  Move move;
  std::string name;
};

void PrintTo(const Cell& cell, std::ostream* os) { *os << cell.name; }

std::vector<Cell> all_cells() {
  std::vector<Cell> cells;
  for (const auto& f : kFileSystems) {
    for (const auto& m : kMoves) {
      // Only a file system of our own can act inside its own rename.
      if (m.move == Move::kSwapAtRename && !f.ours) continue;
      cells.push_back({f.fs, m.move, std::string(f.name) + "_" + m.name});
    }
  }
  return cells;
}

// ---------------------------------------------------------------------------------------------
// Small helpers.

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  return static_cast<bool>(out);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string errno_text() { return os_error_text(errno); }

// What a cell's entry is: its kind and what it holds, unique to the cell.
struct Entry {
  char kind = 'f';  // 'f' file, 'd' folder (its mark in "mark.txt"), 'l' link (its mark is the target)
  std::string mark;
};

// Makes `e` at `path`; "" or why it could not be made.
std::string make_entry(const std::string& path, const Entry& e) {
  if (e.kind == 'd') {
    if (::mkdir(path.c_str(), 0755) != 0) return "mkdir: " + errno_text();
    if (!write_file(path + "/mark.txt", e.mark)) return "a file in the folder: " + errno_text();
    if (::mkdir((path + "/sub").c_str(), 0755) != 0) return "mkdir sub: " + errno_text();
    return "";
  }
  if (e.kind == 'l') return ::symlink(e.mark.c_str(), path.c_str()) == 0 ? "" : "symlink: " + errno_text();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return "create: " + errno_text();
  const bool ok = ::write(fd, e.mark.data(), e.mark.size()) == static_cast<ssize_t>(e.mark.size());
  ::close(fd);
  return ok ? "" : "write: " + errno_text();
}

// Whether `path` is `e` (kind and mark).
bool is_entry(const std::string& path, const Entry& e) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (e.kind == 'd') return S_ISDIR(st.st_mode) && read_all(path + "/mark.txt") == e.mark;
  if (e.kind == 'l') {
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    return S_ISLNK(st.st_mode) && n >= 0 && std::string(buf, static_cast<std::size_t>(n)) == e.mark;
  }
  return S_ISREG(st.st_mode) && read_all(path) == e.mark;
}

// Every name under `root` that holds `e` (no link followed), so a second name or a copy of an
// item anywhere is seen.
std::vector<std::string> names_of(const std::string& root, const Entry& e) {
  std::vector<std::string> found;
  std::error_code ec;
  if (is_entry(root, e)) found.push_back(root);
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string p = it->path().string();
    const bool hit = e.kind == 'd' ? p.ends_with("/mark.txt") && read_all(p) == e.mark && is_entry(p.substr(0, p.size() - 9), e)
                                   : is_entry(p, e);
    if (hit) found.push_back(e.kind == 'd' ? p.substr(0, p.size() - 9) : p);
  }
  return found;
}

std::string percent_decoded(std::string_view text, bool& ok) {
  ok = true;
  std::string out;
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) {
      ok = false;
      return out;
    }
    const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) {
      ok = false;
      return out;
    }
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// A child the cell starts and ends itself: a FUSE driver serving in the foreground. It dies with
// the cell should the cell die first.
class Daemon {
 public:
  Daemon(std::vector<std::string> argv) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::close_range(3, ~0U, 0);  // the cell's pipe to the test among them
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ~Daemon() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // Whether it has ended (an exit code of 127: it could not be started).
  std::optional<int> ended() {
    if (pid_ <= 0) return 127;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

bool is_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The file systems, mounted inside the cell's child.

// Thrown when the machine cannot give the cell its file system: the cell skips with this reason.
struct Unmountable {
  std::string why;
};

class Volume {
 public:
  // Where the cell's items are made before `ready` and judged after it; the top of the mount,
  // where its Trash lives.
  std::string stage;
  std::string root;
  std::string top;
  std::function<void()> ready = [] {};

  ~Volume() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
  }
  void on_end(std::function<void()> f) { undo_.push_back(std::move(f)); }
  void keep(std::shared_ptr<void> p) { kept_.push_back(std::move(p)); }

 private:
  std::vector<std::function<void()>> undo_;
  std::vector<std::shared_ptr<void>> kept_;
};

void need_program(const std::string& name, const std::string& package) {
  if (!is_program(name)) throw Unmountable{name + " is not installed (Debian package " + package + ")"};
}

std::uint64_t mount_of(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
  return fd ? mount_id(fd.get()) : 0;
}

// Waits until a file system is mounted at `at` (a FUSE driver mounts from its own process).
void wait_mounted(const std::string& at, Daemon* daemon, const std::string& what) {
  const std::uint64_t before = mount_of(fs::path(at).parent_path().string());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (mount_of(at) == before) {
    if (daemon) {
      if (auto code = daemon->ended()) {
        throw Unmountable{what + (*code == 127 ? " could not be started" : " ended without mounting (exit " + std::to_string(*code) + ")")};
      }
    }
    if (std::chrono::steady_clock::now() >= until) throw Unmountable{what + " did not mount within 10 s"};
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A sparse image of `size` bytes, formatted by `mkfs`.
std::string make_image(const std::string& dir, const std::string& program, const std::string& package,
                       std::vector<std::string> args, off_t size) {
  need_program(program, package);
  const std::string image = dir + "/image";
  UniqueFd fd(::open(image.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd || ::ftruncate(fd.get(), size) != 0) throw Unmountable{"no image file: " + errno_text()};
  fd.reset();
  args.insert(args.begin(), program);
  args.push_back(image);
  RunOptions options;
  options.capture_stderr = true;
  options.timeout = std::chrono::seconds(60);
  auto run = run_program(args, options);
  if (!run) throw Unmountable{program + " could not be started: " + run.error()};
  if (!run->succeeded()) throw Unmountable{program + " failed: " + stderr_reason(*run)};
  return image;
}

// The image attached to a free loop device that lets go of it once nothing uses it any more.
// Returns the open device (kept while the cell runs) and its path.
std::pair<UniqueFd, std::string> attach_loop(const std::string& image) {
  UniqueFd control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
  if (!control) throw Unmountable{"no loop devices here (/dev/loop-control: " + errno_text() + ")"};
  UniqueFd file(::open(image.c_str(), O_RDWR | O_CLOEXEC));
  if (!file) throw Unmountable{"the image cannot be opened: " + errno_text()};
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int n = ::ioctl(control.get(), LOOP_CTL_GET_FREE);
    if (n < 0) throw Unmountable{"no free loop device: " + errno_text()};
    const std::string dev = "/dev/loop" + std::to_string(n);
    UniqueFd loop(::open(dev.c_str(), O_RDWR | O_CLOEXEC));
    if (!loop) {
      if (errno == ENOENT) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      throw Unmountable{dev + ": " + errno_text()};
    }
    struct loop_config config {};
    config.fd = static_cast<__u32>(file.get());
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (::ioctl(loop.get(), LOOP_CONFIGURE, &config) == 0) return {std::move(loop), dev};
    if (errno != EBUSY) throw Unmountable{"the loop device cannot be set up: " + errno_text()};
    // Another process took that device meanwhile.
  }
  throw Unmountable{"no loop device stayed free"};
}

void mount_or_throw(const std::string& source, const std::string& at, const std::string& type,
                    const std::string& options = "") {
  if (::mount(source.c_str(), at.c_str(), type.c_str(), 0, options.empty() ? nullptr : options.c_str()) != 0) {
    throw Unmountable{"mount -t " + type + ": " + errno_text()};
  }
}

void on_loop(Volume& v, const std::string& dir, const std::string& mnt, const std::string& type,
             const std::string& program, const std::string& package, std::vector<std::string> args, off_t size) {
  const std::string image = make_image(dir, program, package, std::move(args), size);
  auto [loop, dev] = attach_loop(image);
  mount_or_throw(dev, mnt, type);
  v.on_end([mnt] { ::umount2(mnt.c_str(), MNT_DETACH); });
}

std::unique_ptr<Volume> mount_volume(Fs which, const std::string& dir) {
  auto v = std::make_unique<Volume>();
  const std::string mnt = dir + "/mnt";
  if (::mkdir(mnt.c_str(), 0755) != 0) throw Unmountable{"mkdir: " + errno_text()};
  v->top = mnt;
  v->root = mnt;
  switch (which) {
    case Fs::kExt4:
      on_loop(*v, dir, mnt, "ext4", "mkfs.ext4", "e2fsprogs", {"-q", "-F"}, 32 << 20);
      break;
    case Fs::kXfs:
      on_loop(*v, dir, mnt, "xfs", "mkfs.xfs", "xfsprogs", {"-q", "-f"}, off_t{320} << 20);
      break;
    case Fs::kBtrfs:
    case Fs::kBtrfsSubvolume:
      on_loop(*v, dir, mnt, "btrfs", "mkfs.btrfs", "btrfs-progs", {"-q", "-f"}, off_t{128} << 20);
      if (which == Fs::kBtrfsSubvolume) {
        need_program("btrfs", "btrfs-progs");
        auto run = run_program({"btrfs", "-q", "subvolume", "create", mnt + "/subvolume"});
        if (!run || !run->succeeded()) throw Unmountable{"btrfs subvolume create failed"};
        v->root = mnt + "/subvolume";
      }
      break;
    case Fs::kTmpfs:
      if (!testing::mount_tmpfs(mnt, "16m")) throw Unmountable{"mount -t tmpfs: " + errno_text()};
      v->on_end([mnt] { ::umount2(mnt.c_str(), MNT_DETACH); });
      break;
    case Fs::kOverlayUpper:
    case Fs::kOverlayLower: {
      // The layers on a tmpfs of their own, whatever the temporary folder lies on.
      const std::string layers = dir + "/layers";
      ::mkdir(layers.c_str(), 0755);
      if (!testing::mount_tmpfs(layers, "16m")) throw Unmountable{"mount -t tmpfs: " + errno_text()};
      for (const char* d : {"/lower", "/upper", "/work"}) ::mkdir((layers + d).c_str(), 0755);
      const std::string options = "lowerdir=" + layers + "/lower,upperdir=" + layers + "/upper,workdir=" + layers + "/work";
      auto mount_overlay = [mnt, options, layers, vp = v.get()] {
        mount_or_throw("overlay", mnt, "overlay", options);
        vp->on_end([mnt, layers] {
          ::umount2(mnt.c_str(), MNT_DETACH);
          ::umount2(layers.c_str(), MNT_DETACH);
        });
      };
      if (which == Fs::kOverlayLower) {
        v->stage = layers + "/lower";
        v->ready = mount_overlay;
      } else {
        mount_overlay();
      }
      break;
    }
    case Fs::kFat:
    case Fs::kExfat: {
      const bool fat = which == Fs::kFat;
      if (::access("/dev/fuse", R_OK | W_OK) != 0) throw Unmountable{"no /dev/fuse: " + errno_text()};
      const std::string image = fat ? make_image(dir, "mkfs.vfat", "dosfstools", {}, 32 << 20)
                                    : make_image(dir, "mkfs.exfat", "exfatprogs", {}, 32 << 20);
      std::shared_ptr<Daemon> daemon;
      if (fat) {
        need_program("fusefat", "fusefat");
        daemon = std::make_shared<Daemon>(std::vector<std::string>{"fusefat", "-f", "-s", "-o", "rw+", image, mnt});
      } else {
        need_program("mount.exfat-fuse", "exfat-fuse");
        // exfat-fuse wants a block device.
        auto [loop, dev] = attach_loop(image);
        auto held = std::make_shared<UniqueFd>(std::move(loop));
        v->keep(held);
        daemon = std::make_shared<Daemon>(std::vector<std::string>{"mount.exfat-fuse", "-d", dev, mnt});
      }
      v->keep(daemon);
      wait_mounted(mnt, daemon.get(), fat ? "fusefat" : "exfat-fuse");
      v->on_end([mnt] { ::umount2(mnt.c_str(), MNT_DETACH); });
      break;
    }
    case Fs::kFuse2KernelNumbers:
    case Fs::kFuse2OneLink:
    case Fs::kFuse2UseIno: {
      if (::access("/dev/fuse", R_OK | W_OK) != 0) throw Unmountable{"no /dev/fuse: " + errno_text()};
      const std::string backing = dir + "/backing";
      ::mkdir(backing.c_str(), 0755);
      std::vector<std::string> argv{ZELVO_FUSE2_PASSTHROUGH, backing, mnt};
      if (which == Fs::kFuse2UseIno) argv.insert(argv.end(), {"-o", "use_ino"});
      if (which == Fs::kFuse2OneLink) argv.push_back("--one-link");
      auto daemon = std::make_shared<Daemon>(argv);
      v->keep(daemon);
      wait_mounted(mnt, daemon.get(), "the libfuse2 passthrough");
      v->on_end([mnt] { ::umount2(mnt.c_str(), MNT_DETACH); });
      break;
    }
    case Fs::kFuse3NoReplace:
    case Fs::kFuse3NoFlags: {
      const std::string backing = dir + "/backing";
      ::mkdir(backing.c_str(), 0755);
      testing::OddFsOptions options;
      options.honour_no_replace = which == Fs::kFuse3NoReplace;
      options.swap_at_rename = true;
      std::shared_ptr<testing::OddFs> odd = testing::OddFs::mount(backing, mnt, options);
      if (!odd) throw Unmountable{"no FUSE file system can be mounted here"};
      v->keep(odd);
      break;
    }
  }
  if (v->stage.empty()) v->stage = v->root;
  return v;
}

// ---------------------------------------------------------------------------------------------
// A cell: what is made, what is done at its moment, and the one verdict.

struct Setup {
  std::string item_name;
  Entry item;
  // Where the item must be when refused (a swap leaves it under the other name), relative to the
  // cell's folder.
  std::string item_home;
  // Entries that must stay as they are whatever happens: the other entry of a swap (which ends at
  // the item's own name), a leftover already in files/.
  struct Bystander {
    std::string where;  // relative to the volume's root, or absolute
    Entry entry;
  };
  std::vector<Bystander> bystanders;
};

// The Trash folders whose making for nothing a refusal must not leave behind.
std::vector<std::string> trash_places(const std::string& top) {
  const std::string own = top + "/.Trash-" + std::to_string(::getuid());
  return {own, own + "/files", own + "/info", top + "/.Trash"};
}

std::vector<std::string> existing(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) {
    if (exists(p)) out.push_back(p);
  }
  return out;
}

std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    out.push_back(it->path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The mounts whose point lies inside `folder`.
std::vector<std::string> mounts_inside(const std::string& folder) {
  std::vector<std::string> out;
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string id, parent, devno, root, point;
    f >> id >> parent >> devno >> root >> point;
    if (strictly_inside(point, folder)) out.push_back(point);
  }
  return out;
}

// trash-cli's programs, with a UTF-8 locale and names of any bytes passed through.
const std::vector<std::string>& trash_cli_env() {
  static const std::vector<std::string> env{"LC_ALL=C.UTF-8", "PYTHONIOENCODING=utf-8:surrogateescape"};
  return env;
}

// trash-restore asks which item to put back; the only one listed under `folder` is taken.
testing::ChildRun trash_restore(const std::string& folder) {
  int in[2];
  if (::pipe(in) != 0 || ::write(in[1], "0\n", 2) != 2) return {"no pipe", -1};
  auto run = testing::run_child([&] {
    ::dup2(in[0], 0);
    ::dup2(1, 2);
    ::close(in[1]);
    for (const auto& e : trash_cli_env()) ::putenv(const_cast<char*>(e.c_str()));
    ::execlp("trash-restore", "trash-restore", folder.c_str(), nullptr);
  });
  ::close(in[0]);
  ::close(in[1]);
  return run;
}

struct Findings {
  std::string text;
  void expect(bool ok, const std::string& what) {
    if (!ok) text += what + "\n";
  }
};

// The one verdict: the item ended moved, whole and restorable, or refused for the real reason
// with nothing left behind.
std::string verdict(const Volume& v, const std::string& cell_dir, const Setup& s, const Answer& answer,
                    const Expect& expect, const std::vector<std::string>& trash_before,
                    const std::vector<std::string>& info_before, const std::vector<std::string>& files_before) {
  Findings f;
  const std::string original = cell_dir + "/" + s.item_name;
  const std::string own_trash = v.top + "/.Trash-" + std::to_string(::getuid());
  const std::string home_trash = testing::test_trash_folder();
  const auto where = [&](const std::string& rel) { return rel.starts_with('/') ? rel : cell_dir + "/" + rel; };
  const auto bystanders_stay = [&] {
    for (const auto& b : s.bystanders) {
      const auto names = names_of(v.top, b.entry);
      f.expect(names.size() == 1 && names[0] == where(b.where),
               "another entry did not stay as it was at " + lossy_utf8(where(b.where)) + " (" +
                   std::to_string(names.size()) + " names hold it)");
    }
  };
  // Mounts never end inside a Trash, where emptying it would delete another file system's files.
  for (const std::string& t : {own_trash, home_trash}) {
    for (const auto& m : mounts_inside(t)) f.expect(false, "a mount is left inside a Trash: " + m);
  }

  if (!expect.moved) {
    f.expect(!answer.moved, "moved, although it must be refused");
    if (!answer.moved) {
      f.expect(expect.says.empty() || answer.why.find(expect.says) != std::string::npos,
               "refused for another reason than \"" + expect.says + "\": " + answer.why);
      f.expect(expect.not_says.empty() || answer.why.find(expect.not_says) == std::string::npos,
               "refused for the wrong reason: " + answer.why);
    }
  } else {
    f.expect(answer.moved, "refused: " + answer.why);
  }

  if (!answer.moved) {
    // Nothing left behind: no record, nothing new in files/, no Trash folder made for nothing,
    // the item where it was and under no second name.
    f.expect(existing(trash_places(v.top)) == trash_before,
             "Trash folders were made for nothing: " + [&] {
               std::string made;
               for (const auto& p : existing(trash_places(v.top))) made += " " + p;
               return made;
             }());
    f.expect(entries_of(own_trash + "/info") == info_before, "a record was left in " + own_trash + "/info");
    f.expect(entries_of(own_trash + "/files") == files_before, "an entry was left in " + own_trash + "/files");
    f.expect(entries_of(home_trash + "/info").empty() && entries_of(home_trash + "/files").empty(),
             "something was left in the home Trash");
    const auto names = names_of(v.top, s.item);
    f.expect(names.size() == 1 && names[0] == where(s.item_home),
             "the item is not where it was, or not only there: " + [&] {
               std::string all;
               for (const auto& n : names) all += " " + lossy_utf8(n);
               return all.empty() ? std::string(" nowhere") : all;
             }());
    bystanders_stay();
    return f.text;
  }

  // Moved: exactly one new record, whole, naming the original place, and its entry in files/.
  std::vector<std::string> new_records;
  for (const auto& r : entries_of(own_trash + "/info")) {
    if (std::find(info_before.begin(), info_before.end(), r) == info_before.end()) new_records.push_back(r);
  }
  f.expect(new_records.size() == 1, std::to_string(new_records.size()) + " new records in " + own_trash + "/info");
  if (new_records.size() != 1) return f.text;
  const std::string record_name = new_records[0];
  f.expect(record_name.ends_with(".trashinfo"), "a record not named .trashinfo: " + lossy_utf8(record_name));
  const std::string entry = record_name.substr(0, record_name.size() - 10);
  const std::string record = read_all(own_trash + "/info/" + record_name);
  std::string path_line, date_line;
  {
    std::istringstream lines(record);
    std::string line, first;
    std::getline(lines, first);
    f.expect(first == "[Trash Info]", "the record does not open with [Trash Info]");
    while (std::getline(lines, line)) {
      if (line.starts_with("Path=")) path_line = line.substr(5);
      if (line.starts_with("DeletionDate=")) date_line = line.substr(13);
    }
  }
  bool decoded_ok = false;
  const std::string recorded = percent_decoded(path_line, decoded_ok);
  const std::string restored_to = recorded.starts_with('/') ? recorded : join_path(v.top, recorded);
  f.expect(decoded_ok && restored_to == original,
           "the record names " + lossy_utf8(restored_to) + ", not " + lossy_utf8(original));
  f.expect(date_line.size() == 19 && date_line[4] == '-' && date_line[10] == 'T' && date_line[13] == ':',
           "the record has no deletion date: " + date_line);
  f.expect(is_entry(own_trash + "/files/" + entry, s.item), "files/" + lossy_utf8(entry) + " is not the item");
  const auto names = names_of(v.top, s.item);
  f.expect(names.size() == 1, "the item has " + std::to_string(names.size()) + " names after the move");
  f.expect(!exists(original), "the original place still holds an entry");
  bystanders_stay();

  // trash-cli reads the record as any other reader would. It decodes the path as UTF-8, putting
  // U+FFFD for what is not: so a name that is not valid UTF-8 is listed and put back lossily.
  const std::string as_listed = lossy_utf8(original);
  RunOptions options;
  options.environment = trash_cli_env();
  auto list = run_program({"trash-list"}, options);
  f.expect(list && list->succeeded(), "trash-list failed");
  if (list) f.expect(list->out.find(" " + as_listed + "\n") != std::string::npos, "trash-list does not list " + as_listed);
  const auto restore = trash_restore(cell_dir + "/");
  const std::string& said = restore.out;
  f.expect(WIFEXITED(restore.status) && WEXITSTATUS(restore.status) == 0, "trash-restore failed: " + said);
  const std::string back = is_valid_utf8(original) ? original : as_listed;
  f.expect(is_entry(back, s.item), "trash-restore did not put the item back at " + as_listed + ": " + said);
  f.expect(!exists(own_trash + "/files/" + entry) && !exists(own_trash + "/info/" + record_name),
           "the Trash still holds the item after its restore");
  return f.text;
}

std::string odd_name() { return "odd \"quoted\" 'name' \\ 100% caf\xc3\xa9\nsecond line"; }

// Runs the cell inside the child; "" when it ended as it must, "\x02" + why when it cannot run here.
std::string run_cell(const Cell& cell, const std::string& dir) {
  std::unique_ptr<Volume> v;
  try {
    v = mount_volume(cell.fs, dir);
  } catch (const Unmountable& u) {
    return "\x02" + u.why;
  }
  if (expected(cell.fs, cell.move).moved && !is_program("trash-list")) {
    return "\x02trash-cli is not installed (Debian package trash-cli): a move cannot be checked";
  }
  const std::string mark = "of the cell " + cell.name;
  Setup s;
  s.item = {'f', "the item " + mark};
  switch (cell.move) {
    case Move::kFile: s.item_name = "plain.bin"; break;
    case Move::kFolder: s.item_name = "proj"; s.item.kind = 'd'; break;
    case Move::kLink: s.item_name = "link"; s.item = {'l', "target " + mark}; break;
    case Move::kOddName: s.item_name = odd_name(); break;
    case Move::kNotUtf8: s.item_name = "not \xff\xfe utf-8 \xc3"; break;
    case Move::kLongName: s.item_name = std::string(251, 'n') + ".txt"; break;
    case Move::kTakenName: s.item_name = "dup.txt"; break;
    case Move::kSwapAtReach:
    case Move::kSwapBeforeRename:
    case Move::kSwapAtRename:
    case Move::kLateRefusalNoTrashYet:
      s.item_name = std::string(testing::kSwapAtRename) + ".txt";
      if (cell.move != Move::kSwapAtRename) s.item_name = "swapped.txt";
      s.item_home = s.item_name + ".other";
      s.bystanders.push_back({s.item_name, {'f', "the other entry " + mark}});
      break;
    case Move::kMountAtReach:
    case Move::kMountBeforeRename:
    case Move::kMountAtRename: s.item_name = "proj"; s.item.kind = 'd'; break;
  }
  if (s.item_home.empty()) s.item_home = s.item_name;
  const std::string stage_dir = v->stage + "/cell";
  const std::string cell_dir = v->root + "/cell";
  if (::mkdir(stage_dir.c_str(), 0755) != 0) return "the cell's folder cannot be made: " + errno_text();
  if (auto why = make_entry(stage_dir + "/" + s.item_name, s.item); !why.empty()) {
    return "\x02the file system takes no such item (" + why + ")";
  }
  // The other entry of a swap starts under its own name; the swap puts it in the item's place.
  if (is_swap(cell.move)) {
    if (auto why = make_entry(stage_dir + "/" + s.item_name + ".other", s.bystanders[0].entry); !why.empty()) {
      return "the other entry cannot be made: " + why;
    }
  }
  try {
    v->ready();
  } catch (const Unmountable& u) {
    return "\x02" + u.why;
  }
  const std::string own_trash = v->top + "/.Trash-" + std::to_string(::getuid());
  const bool used_volume =
      cell.move == Move::kTakenName || ((is_swap(cell.move) || is_mount(cell.move)) && cell.move != Move::kLateRefusalNoTrashYet);
  if (used_volume) {
    for (const auto& d : {own_trash, own_trash + "/files", own_trash + "/info"}) {
      if (::mkdir(d.c_str(), 0700) != 0) return "the Trash cannot be made: " + errno_text();
    }
  }
  if (cell.move == Move::kTakenName) {
    // A leftover without its record holds the name in files/.
    const Entry leftover{'f', "a leftover " + mark};
    if (auto why = make_entry(own_trash + "/files/" + s.item_name, leftover); !why.empty()) {
      return "the leftover cannot be made: " + why;
    }
    s.bystanders.push_back({own_trash + "/files/" + s.item_name, leftover});
  }

  const std::string item = cell_dir + "/" + s.item_name;
  // What the moment does.
  At moment = At::kWritingRecord;
  if (cell.move == Move::kSwapBeforeRename || cell.move == Move::kMountBeforeRename ||
      cell.move == Move::kLateRefusalNoTrashYet) {
    moment = At::kBeforeRename;
  }
  if (cell.move == Move::kMountAtRename) moment = At::kAfterRename;
  std::string acted;
  bool done = false;
  std::unique_ptr<testing::SeamHook> hook;
  if (swapped_at_seam(cell.move)) {
    hook = std::make_unique<testing::SeamHook>([&](At at, std::string_view) {
      if (at != moment || done) return;
      done = true;
      const std::string other = item + ".other", aside = item + ".aside";
      if (::rename(item.c_str(), aside.c_str()) != 0 || ::rename(other.c_str(), item.c_str()) != 0 ||
          ::rename(aside.c_str(), other.c_str()) != 0) {
        acted = "the swap failed: " + errno_text();
      }
    });
  }
  if (is_mount(cell.move)) {
    hook = std::make_unique<testing::SeamHook>([&](At at, std::string_view) {
      if (at != moment || done) return;
      done = true;
      // Before the rename the mount lands in the item's place; at the rename, in the Trash,
      // where the item has just arrived.
      const std::string sub = (moment == At::kAfterRename ? own_trash + "/files/" + s.item_name : item) + "/sub";
      if (!testing::mount_tmpfs(sub, "64k")) acted = "the mount at " + sub + " failed: " + errno_text();
    });
  }
  const auto trash_before = existing(trash_places(v->top));
  const auto info_before = entries_of(own_trash + "/info");
  const auto files_before = entries_of(own_trash + "/files");
  const Answer answer = remove_item(item);
  hook.reset();
  if (!acted.empty()) return acted;
  const Expect expect = expected(cell.fs, cell.move);
  // A refusal that is the cell's expected one may come before its moment (fusefat never renames
  // a folder, so nothing lands after a rename there).
  const bool expected_early = !answer.moved && !expect.moved && !expect.says.empty() &&
                              answer.why.find(expect.says) != std::string::npos;
  if ((is_mount(cell.move) || swapped_at_seam(cell.move)) && !done && !expected_early &&
      !(answer.moved == expect.moved && expect.says.empty())) {
    // The moment never came: say what happened instead.
    if (!answer.moved) return "refused before the moment came: " + answer.why;
  }
  std::string found = verdict(*v, cell_dir, s, answer, expect, trash_before, info_before, files_before);
  // What the cell mounted goes before the volume does.
  for (const auto& m : mounts_inside(v->top)) ::umount2(m.c_str(), MNT_DETACH);
  return found;
}

class RemovalMatrix : public ::testing::TestWithParam<Cell> {};

TEST_P(RemovalMatrix, EndsMovedOrRefusedWithNothingLeft) {
  const Cell& cell = GetParam();
  if (const char* fault = known_fault(cell.fs, cell.move)) GTEST_SKIP() << "known fault: " << fault;
  testing::TempDir t;
  const std::string dir = fs::canonical(t.path()).string();
  auto got = testing::in_private_mounts([&] { return run_cell(cell, dir); });
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts (no mount namespace of its own)";
  if (got->starts_with('\x02')) GTEST_SKIP() << got->substr(1);
  EXPECT_EQ(*got, "") << "on " << cell.name;
}

INSTANTIATE_TEST_SUITE_P(FileSystems, RemovalMatrix, ::testing::ValuesIn(all_cells()),
                         [](const ::testing::TestParamInfo<Cell>& info) { return info.param.name; });

}  // namespace
}  // namespace zelvo
