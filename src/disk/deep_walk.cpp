#include "disk/deep_walk.hpp"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/race_seam.hpp"

namespace zelvo::walking {

DirTotals deep_totals(const Folder& root, Walk& walk) {
  struct Level {
    dev_t dev = 0;
    ino_t ino = 0;
    std::uint32_t pending = 0;      // subfolders still to walk: the last ones in `names`
    std::size_t names_begin = 0;    // where this level's pending names start in `names`
    std::size_t path_end = 0;       // where this level's own name ends in `path`
  };
  std::vector<Level> levels;
  std::string names;  // NUL-terminated names of the pending subfolders of every level, innermost last
  std::string path;   // NUL-terminated names from the root down to the current folder
  DirTotals acc;
  Listing ls;

  auto add_file = [&acc](std::string_view name, const struct stat& st) { acc.add_file(category_of(name), allocated(st)); };
  // Lists the open folder, adds its files and notes its subfolders as a new level.
  auto enter = [&](int fd) {
    struct stat self;
    if (::fstat(fd, &self) != 0) return false;
    Level level{self.st_dev, self.st_ino, 0, names.size(), path.size()};
    ls.names.clear();
    ls.entries.clear();
    read_listing(fd, ls);
    for (std::size_t i = 0; i < ls.size(); ++i) {
      struct stat st;
      if (ls.entries[i].type != DT_DIR) {
        if (::fstatat(fd, ls.c_name(i), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode)) {
          add_file(ls.name(i), st);
          continue;
        }
      }
      names.append(ls.name(i)).push_back('\0');
      ++level.pending;
    }
    levels.push_back(level);
    return true;
  };
  auto same = [](int fd, const Level& level) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_dev == level.dev && st.st_ino == level.ino;
  };
  // Level `target` is not where the walk left it (something was moved): reach it again from the
  // root, level by level, and drop the levels below it. Levels that are gone from there are left
  // out with their pending folders, as entries that vanish while listed are.
  auto reach_again = [&](std::size_t target) -> WalkFd {
    WalkFd fd = WalkFd::needed(root.base, root.self(), walk);
    if (!fd || !same(fd.get(), levels[0])) {
      levels.clear();
      return {};
    }
    std::size_t at = 1;
    for (; at <= target; ++at) {
      WalkFd next = WalkFd::needed(fd.get(), path.c_str() + levels[at - 1].path_end, walk);
      if (!next || !same(next.get(), levels[at])) break;
      fd = std::move(next);
    }
    if (at < levels.size()) names.resize(levels[at].names_begin);
    path.resize(levels[at - 1].path_end);
    levels.resize(at);
    return fd;
  };

  WalkFd cur = WalkFd::needed(root.base, root.self(), walk);
  if (!cur || !enter(cur.get())) return acc;
  while (!levels.empty() && !walk.failed()) {
    Level& top = levels.back();
    if (top.pending == 0) {
      if (levels.size() == 1) break;
      if (race_seam::hook) {
        const std::size_t from = levels[levels.size() - 2].path_end, to = top.path_end;
        race_seam::reached(race_seam::At::kDeepWalkUp, std::string_view(path).substr(from, to - from - 1));
      }
      WalkFd up = WalkFd::needed(cur.get(), "..", walk);
      if (up && same(up.get(), levels[levels.size() - 2])) {
        levels.pop_back();
        path.resize(levels.back().path_end);
      } else {
        if (walk.failed()) break;
        up = reach_again(levels.size() - 2);
      }
      cur = std::move(up);
      if (!cur) break;
      continue;
    }
    // The last pending name: it ends with the string's last NUL.
    const std::size_t last = names.size() >= 2 ? names.rfind('\0', names.size() - 2) : std::string::npos;
    const std::size_t begin = last == std::string::npos ? 0 : last + 1;
    const std::string child = names.substr(begin, names.size() - 1 - begin);
    names.resize(begin);
    --top.pending;
    WalkFd next = WalkFd::needed(cur.get(), child.c_str(), walk);
    if (!next) {
      // Replaced by something that is not a folder since the listing: count it as what it is now.
      struct stat st;
      if (errno != ENOENT && !out_of_descriptors(errno) && ::fstatat(cur.get(), child.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISDIR(st.st_mode)) {
          add_file(child, st);
        } else {
          walk.note_unreadable([] { return std::string(); });  // counted; this deep, not named
        }
      }
      continue;
    }
    path.append(child).push_back('\0');
    cur = std::move(next);
    if (!enter(cur.get())) {
      path.resize(levels.back().path_end);
      // Without its identity the walk could not come back up: go back up now instead.
      WalkFd up = WalkFd::needed(cur.get(), "..", walk);
      if (!up || !same(up.get(), levels.back())) up = reach_again(levels.size() - 1);
      cur = std::move(up);
      if (!cur) break;
    }
  }
  return acc;
}

}  // namespace zelvo::walking
