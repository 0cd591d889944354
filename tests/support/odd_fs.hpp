#pragma once
// A FUSE file system of the tests' own that passes everything through to a backing folder but
// behaves as some real ones do: no rename without replacing (libfuse2 file systems, NFS, 9p give
// EINVAL for it) unless told to honour it, and optionally folder inode numbers that follow the
// path. Mounted inside a
// child of in_private_mounts (support/private_mounts.hpp), so it ends with that child.
#include <functional>
#include <memory>
#include <string>

namespace zelvo::testing {

struct OddFsOptions {
  bool path_numbered_folders = false;  // a folder's inode number is a hash of its path
  // Renames that may not replace are carried out (as libfuse3 file systems over a local folder
  // do) instead of refused.
  bool honour_no_replace = false;
  // Entries are swapped at the rename as support/swap_at_rename.hpp says.
  bool swap_at_rename = false;
  // Called, on the serving thread, for a plain rename onto a name that is free, with that name's
  // path in the backing folder, before the rename is made: what another client of a network file
  // system could write there in that moment.
  std::function<void(const std::string&)> before_plain_rename;
};

class OddFs {
 public:
  // Mounts `backing` at `mount_point` and serves it on a thread of its own. None when this machine
  // lets the test mount no FUSE file system (no /dev/fuse, no right to mount).
  static std::unique_ptr<OddFs> mount(const std::string& backing, const std::string& mount_point,
                                      OddFsOptions options = {});
  ~OddFs();
  OddFs(const OddFs&) = delete;
  OddFs& operator=(const OddFs&) = delete;

  struct State;

 private:
  explicit OddFs(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zelvo::testing
