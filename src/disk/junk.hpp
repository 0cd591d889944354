#pragma once
// The developer-junk report: package caches at their known places and project build output
// below a root, measured, grouped by kind, largest first.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "disk/listed_item.hpp"

namespace zelvo {

struct JunkItem {
  std::string path;  // always valid UTF-8: it is what a removal gets back
  std::string_view kind;
  std::uint64_t size = 0;
  std::uint64_t file_count = 0;
  std::string_view note;
  bool refetch = false;
  std::uint64_t unreadable = 0;  // folders inside that could not be read; written only when some
  ListedId id;  // the entry itself (a link to a cache folder is the link), for a removal to check
};

struct JunkGroup {
  std::string_view kind;
  std::string_view note;  // of the item that opened the group
  bool refetch = false;
  std::uint64_t total = 0;
  std::vector<JunkItem> items;  // largest first
};

struct JunkReport {
  std::vector<JunkGroup> groups;  // largest total first
  std::uint64_t total = 0;
  std::uint64_t elapsed_ms = 0;
};

// The report for `home` (none: "No home directory"), walking `root` for projects, or the home
// folder when `root` is empty. Of folders nested in one another, compared by components where
// their parents really lie, only the outermost is reported (the first find of a folder twice
// found), so no byte counts twice and no item goes with another's removal; a folder whose path is
// not valid UTF-8 is left out, since the path the page would send back names another item, and so
// is one that lies in a Trash (trash_places.hpp), whose move is refused.
// Never writes; blocks, fanning out over the data-parallel pool.
Result<JunkReport> developer_junk(const std::optional<std::string>& home, const std::string& root);

// The same for the user's home folder.
Result<JunkReport> scan_developer_junk(const std::string& root);

void to_json(Json& j, const JunkItem& item);
void to_json(Json& j, const JunkGroup& group);
void to_json(Json& j, const JunkReport& report);

}  // namespace zelvo
