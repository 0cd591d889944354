#pragma once
// The developer-junk report: package caches at their known places and project build output
// below a root, measured, grouped by kind, largest first.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.hpp"
#include "platform/result.hpp"

namespace zelvo {

struct JunkItem {
  std::string path;  // text for the page (invalid UTF-8 replaced)
  std::string_view kind;
  std::uint64_t size = 0;
  std::uint64_t file_count = 0;
  std::string_view note;
  bool refetch = false;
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
// folder when `root` is empty. An item at or below one already kept (caches first, then the
// walk's finds) is left out, so no byte counts twice and no item goes with another's removal.
// Never writes; blocks, fanning out over the data-parallel pool.
Result<JunkReport> developer_junk(const std::optional<std::string>& home, const std::string& root);

// The same for the user's home folder.
Result<JunkReport> scan_developer_junk(const std::string& root);

void to_json(Json& j, const JunkItem& item);
void to_json(Json& j, const JunkGroup& group);
void to_json(Json& j, const JunkReport& report);

}  // namespace zelvo
