#pragma once
// Finding files and folders by name: candidates from the system's name index, each read for its
// own metadata, ordered and capped. Never walks a tree and never measures a folder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_time.hpp"
#include "base/json.hpp"
#include "base/result.hpp"
#include "disk/listed_item.hpp"
#include "platform/search_candidates.hpp"

namespace zelvo {

inline constexpr std::size_t kSearchHitCap = 200;

struct SearchHit {
  std::string name;  // the final component of path
  std::string path;  // the candidate exactly as the index gave it
  std::uint64_t size = 0;  // the entry's own allocation; a folder's contents never count
  bool is_dir = false;     // a symbolic link never is one
  unsigned category = 0;   // 7 for a folder
  std::optional<std::uint64_t> modified;  // of what the path leads to
  bool in_trash = false;  // lies in a Trash, so it is never offered for removal; written only when true
  ListedId id;            // the entry as it was read, for a removal to check it against
};

struct SearchResults {
  std::vector<SearchHit> hits;
  std::uint64_t scanned = 0;  // candidates read, those dropped later included
  bool truncated = false;     // the candidate cap was reached, or the index was cut short at its deadline
};

// `query` without the Unicode White_Space characters at either end.
std::string_view trim_query(std::string_view query);

// Files before folders, then larger first, then names in byte order; stable, so full ties keep
// the index's order. Keeps the first kSearchHitCap.
void order_hits(std::vector<SearchHit>& hits);

// The whole search; a trimmed query under two bytes answers empty without asking the index.
// Blocks; the metadata reads run on the data-parallel pool.
Result<SearchResults> search_files(std::string_view query, std::string_view scope, const CandidateIndex& index = {});

void to_json(Json& j, const SearchHit& hit);
void to_json(Json& j, const SearchResults& results);

}  // namespace zelvo
