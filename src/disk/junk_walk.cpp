#include "disk/junk_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "base/fd.hpp"
#include "base/paths.hpp"
#include "platform/dev_caches.hpp"
#include "platform/listing.hpp"
#include "platform/trash_places.hpp"

namespace zelvo {
namespace {

bool is_folder_entry(int dir, const Listing& ls, std::size_t i) {
  const unsigned char type = ls.entries[i].type;
  if (type != DT_UNKNOWN) return type == DT_DIR;
  struct stat st;
  return ::fstatat(dir, ls.c_name(i), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool exists_at(int dir, const std::string& rel) {
  struct stat st;
  return ::fstatat(dir, rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

const ProjectPattern* pattern_named(std::string_view name) {
  for (const auto& p : PROJECT_PATTERNS) {
    if (p.dir_name == name) return &p;
  }
  return nullptr;
}

bool skipped_name(std::string_view name) {
  const auto names = dev_skip_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Markers are plain ASCII, so comparing the raw names gives what comparing their text would.
bool has_sibling(const Listing& ls, std::string_view marker) {
  for (std::size_t i = 0; i < ls.size(); ++i) {
    if (ls.name(i) == marker) return true;
  }
  return false;
}

// The Trashes a walk never enters: the rule's, and the home Trash known by its identity, since
// the walk's paths are not resolved.
struct TrashFence {
  const TrashRule& rule;
  std::string home_name;  // the home Trash's final component; empty when there is none
  dev_t home_device = 0;
  ino_t home_inode = 0;

  explicit TrashFence(const TrashRule& r) : rule(r) {
    struct stat st;
    const auto name = final_component(rule.home_trash());
    if (name && ::stat(rule.home_trash().c_str(), &st) == 0) {
      home_name = *name;
      home_device = st.st_dev;
      home_inode = st.st_ino;
    }
  }

  bool fences(int dir, std::string_view folder_name, std::string_view name) const {
    if (rule.entry_is_a_trash(folder_name, name, std::string_view())) return true;
    if (home_name.empty() || name != home_name) return false;
    struct stat st;
    const std::string entry(name);
    return ::fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == home_device &&
           st.st_ino == home_inode;
  }
};

void walk(const std::string& folder, unsigned depth, bool is_root, const TrashFence& fence,
          std::vector<ProjectHit>& out) {
  if (depth == 0) return;
  const std::string_view folder_name = final_component(folder).value_or(std::string_view());
  std::vector<std::string> subfolders;
  {
    // Only the root may be reached through a link; below it the listing said "folder".
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (is_root ? 0 : O_NOFOLLOW);
    const UniqueFd fd(::open(folder.c_str(), flags));
    if (!fd) return;
    Listing ls;
    read_listing(fd.get(), ls);
    for (std::size_t i = 0; i < ls.size(); ++i) {
      if (!is_folder_entry(fd.get(), ls, i)) continue;
      const std::string_view name = ls.name(i);
      if (fence.fences(fd.get(), folder_name, name)) continue;
      if (const ProjectPattern* p = pattern_named(name)) {
        const bool counts = p->marker.empty() ||
                            (p->marker_inside ? exists_at(fd.get(), std::string(name) + "/" + std::string(p->marker))
                                              : has_sibling(ls, p->marker));
        if (counts) {
          out.emplace_back(join_path(folder, name), p);
          continue;
        }
      }
      if (skipped_name(name)) continue;
      subfolders.push_back(join_path(folder, name));
    }
  }  // the folder is closed before its subfolders are walked, so a walk holds few descriptors
  if (subfolders.empty() || depth == 1) return;
  std::vector<std::vector<ProjectHit>> found(subfolders.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, subfolders.size(), 1), [&](const auto& r) {
    for (std::size_t i = r.begin(); i != r.end(); ++i) walk(subfolders[i], depth - 1, false, fence, found[i]);
  });
  for (auto& hits : found) {
    std::move(hits.begin(), hits.end(), std::back_inserter(out));
  }
}

}  // namespace

void find_projects(const std::string& folder, unsigned depth, std::vector<ProjectHit>& out, const TrashRule& rule) {
  const TrashFence fence(rule);
  walk(folder, depth, true, fence, out);
}

void find_projects(const std::string& folder, unsigned depth, std::vector<ProjectHit>& out) {
  find_projects(folder, depth, out, TrashRule());
}

}  // namespace zelvo
