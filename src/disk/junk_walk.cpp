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
#include "platform/removal/trash_places.hpp"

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

// `standing` is the folder's towards the Trashes, `folder_name` its final name as the rule reads it.
void walk(const std::string& folder, std::string_view folder_name, const TrashStanding& standing, unsigned depth,
          bool is_root, const TrashRule& rule, std::vector<ProjectHit>& out) {
  if (depth == 0) return;
  std::vector<std::string> subfolders;
  std::vector<TrashStanding> standings;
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
      // Never entered, and what lies inside is no project's: the walk is in no Trash below here.
      const TrashStanding entry = rule.standing_of_entry(standing, folder_name, name);
      if (entry.in) continue;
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
      standings.push_back(entry);
    }
  }  // the folder is closed before its subfolders are walked, so a walk holds few descriptors
  if (subfolders.empty() || depth == 1) return;
  std::vector<std::vector<ProjectHit>> found(subfolders.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, subfolders.size(), 1), [&](const auto& r) {
    for (std::size_t i = r.begin(); i != r.end(); ++i) {
      const std::string_view name = final_component(subfolders[i]).value_or(std::string_view());
      walk(subfolders[i], name, standings[i], depth - 1, false, rule, found[i]);
    }
  });
  for (auto& hits : found) {
    std::move(hits.begin(), hits.end(), std::back_inserter(out));
  }
}

}  // namespace

void find_projects(const std::string& folder, unsigned depth, std::vector<ProjectHit>& out, const TrashRule& rule) {
  // The root is where its path leads (it may be reached through a link); below it the walk
  // follows none, so an entry's place is its folder's and its name.
  auto resolved = canonical_path(folder);
  if (!resolved) return;
  const TrashStanding standing = rule.standing_of(*resolved);
  if (standing.in) return;
  walk(folder, final_component(*resolved).value_or(std::string_view()), standing, depth, true, rule, out);
}

void find_projects(const std::string& folder, unsigned depth, std::vector<ProjectHit>& out) {
  find_projects(folder, depth, out, TrashRule());
}

}  // namespace zelvo
