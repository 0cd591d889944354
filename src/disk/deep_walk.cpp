#include "disk/deep_walk.hpp"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/race_seam.hpp"

namespace zelvo::walking {
namespace {

// One deep walk: the levels from the root down to the folder held, and what they hold still.
class DeepWalk {
 public:
  DeepWalk(const Folder& root, Walk& walk) : root_(root), walk_(walk) {}

  DirTotals run() {
    cur_ = WalkFd::needed(root_.base, root_.self(), walk_);
    if (!cur_ || !enter(cur_.get())) return acc_;
    while (!levels_.empty() && !walk_.failed()) {
      if (levels_.back().pending == 0) {
        if (levels_.size() == 1 || !leave_level()) break;
      } else if (!visit_next()) {
        break;
      }
    }
    return acc_;
  }

 private:
  struct Level {
    dev_t dev = 0;
    ino_t ino = 0;
    std::uint32_t pending = 0;    // subfolders still to walk: the last ones in `names_`
    std::size_t names_begin = 0;  // where this level's pending names start in `names_`
    std::size_t path_end = 0;     // where this level's own name ends in `path_`
  };

  static bool same(int fd, const Level& level) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_dev == level.dev && st.st_ino == level.ino;
  }

  void add_file(std::string_view name, const struct stat& st) { acc_.add_file(category_of(name), allocated(st)); }

  // Lists the open folder, adds its files and notes its subfolders as a new level.
  bool enter(int fd) {
    struct stat self;
    if (::fstat(fd, &self) != 0) return false;
    Level level{self.st_dev, self.st_ino, 0, names_.size(), path_.size()};
    ls_.names.clear();
    ls_.entries.clear();
    read_listing(fd, ls_);
    for (std::size_t i = 0; i < ls_.size(); ++i) {
      struct stat st;
      if (ls_.entries[i].type != DT_DIR) {
        if (::fstatat(fd, ls_.c_name(i), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode)) {
          add_file(ls_.name(i), st);
          continue;
        }
      }
      names_.append(ls_.name(i)).push_back('\0');
      ++level.pending;
    }
    levels_.push_back(level);
    return true;
  }

  // Level `target` is not where the walk left it (something was moved): reach it again from the
  // root, level by level, and drop the levels below it. Levels that are gone from there are left
  // out with their pending folders, as entries that vanish while listed are.
  WalkFd reach_again(std::size_t target) {
    WalkFd fd = WalkFd::needed(root_.base, root_.self(), walk_);
    if (!fd || !same(fd.get(), levels_[0])) {
      levels_.clear();
      return {};
    }
    std::size_t at = 1;
    for (; at <= target; ++at) {
      WalkFd next = WalkFd::needed(fd.get(), path_.c_str() + levels_[at - 1].path_end, walk_);
      if (!next || !same(next.get(), levels_[at])) break;
      fd = std::move(next);
    }
    if (at < levels_.size()) names_.resize(levels_[at].names_begin);
    path_.resize(levels_[at - 1].path_end);
    levels_.resize(at);
    return fd;
  }

  // Back up from a level with nothing left to walk; false when the walk cannot go on.
  bool leave_level() {
    const Level& top = levels_.back();
    if (race_seam::hook) {
      const std::size_t from = levels_[levels_.size() - 2].path_end, to = top.path_end;
      race_seam::reached(race_seam::At::kDeepWalkUp, std::string_view(path_).substr(from, to - from - 1));
    }
    WalkFd up = WalkFd::needed(cur_.get(), "..", walk_);
    if (up && same(up.get(), levels_[levels_.size() - 2])) {
      levels_.pop_back();
      path_.resize(levels_.back().path_end);
    } else {
      if (walk_.failed()) return false;
      up = reach_again(levels_.size() - 2);
    }
    cur_ = std::move(up);
    return static_cast<bool>(cur_);
  }

  // The innermost level's last pending name, taken off its list.
  std::string take_pending() {
    // It ends with the string's last NUL.
    const std::size_t last = names_.size() >= 2 ? names_.rfind('\0', names_.size() - 2) : std::string::npos;
    const std::size_t begin = last == std::string::npos ? 0 : last + 1;
    std::string child = names_.substr(begin, names_.size() - 1 - begin);
    names_.resize(begin);
    --levels_.back().pending;
    return child;
  }

  // A subfolder that could not be opened (`err`): replaced by something that is not a folder since
  // the listing, it counts as what it is now.
  void count_unopened(const std::string& child, int err) {
    struct stat st;
    if (err != ENOENT && !out_of_descriptors(err) && ::fstatat(cur_.get(), child.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        add_file(child, st);
      } else {
        walk_.note_unreadable([] { return std::string(); });  // counted; this deep, not named
      }
    }
  }

  // Down into the next pending subfolder; false when the walk cannot go on.
  bool visit_next() {
    const std::string child = take_pending();
    WalkFd next = WalkFd::needed(cur_.get(), child.c_str(), walk_);
    if (!next) {
      count_unopened(child, errno);
      return true;
    }
    path_.append(child).push_back('\0');
    cur_ = std::move(next);
    if (enter(cur_.get())) return true;
    path_.resize(levels_.back().path_end);
    // Without its identity the walk could not come back up: go back up now instead.
    WalkFd up = WalkFd::needed(cur_.get(), "..", walk_);
    if (!up || !same(up.get(), levels_.back())) up = reach_again(levels_.size() - 1);
    cur_ = std::move(up);
    return static_cast<bool>(cur_);
  }

  const Folder& root_;
  Walk& walk_;
  std::vector<Level> levels_;
  std::string names_;  // NUL-terminated names of the pending subfolders of every level, innermost last
  std::string path_;   // NUL-terminated names from the root down to the current folder
  DirTotals acc_;
  Listing ls_;
  WalkFd cur_;
};

}  // namespace

DirTotals deep_totals(const Folder& root, Walk& walk) { return DeepWalk(root, walk).run(); }

}  // namespace zelvo::walking
