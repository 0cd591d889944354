#pragma once
// The folder scan behind the storage view: the usage tree six levels deep and the eight category
// totals of everything below the root.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "disk/tree.hpp"
#include "platform/removal/trash_places.hpp"

namespace zelvo {

inline constexpr unsigned kScanDepth = 6;

struct CategoryStat {
  std::string_view key;  // one of CATEGORY_KEYS
  std::uint64_t bytes = 0;
  std::uint64_t count = 0;
};

struct ScanResult {
  Node tree;
  std::vector<CategoryStat> categories;  // always eight, in index order
  std::uint64_t elapsed_ms = 0;          // the walk alone, not the writing of the answer
  // Folders the walk could not read whole; written as "unreadable" ({count, paths}) only when
  // there are any.
  Unreadable unreadable{};
};

// Walks `path` afresh; errors are "Path does not exist: " or "Failed to scan: " + the path as given,
// the latter followed by ": " and the cause when the walk could not finish.
Result<ScanResult> scan_directory(const std::string& path);

std::vector<CategoryStat> category_stats(const Cats& cats);

// Keys in declaration order; a node without children has no "children" key at all, and
// "unreadable" and "in_trash" are written only when true; "identity" (the text a removal sends
// back with the path) only when the walk read it.
void to_json(Json& j, const Node& node);
void to_json(Json& j, const CategoryStat& stat);
void to_json(Json& j, const ScanResult& result);

// The same JSON text as json_text(Json(value)), written straight into one string: a whole-disk
// answer is written in a fraction of the walk's time.
void append_json(std::string& out, const Node& node);
std::string json_text_of(const ScanResult& result);

}  // namespace zelvo
