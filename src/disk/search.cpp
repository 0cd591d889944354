#include "disk/search.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include <tbb/parallel_for.h>

#include "disk/categories.hpp"
#include "base/paths.hpp"

namespace zelvo {

namespace {

// Unicode's White_Space characters beyond ASCII, as UTF-8.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

std::size_t space_at_start(std::string_view s) {
  if (s.empty()) return 0;
  if (s[0] == ' ' || (s[0] >= '\t' && s[0] <= '\r')) return 1;
  for (auto w : kWideSpaces) {
    if (s.starts_with(w)) return w.size();
  }
  return 0;
}

std::size_t space_at_end(std::string_view s) {
  if (s.empty()) return 0;
  const char c = s.back();
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  for (auto w : kWideSpaces) {
    if (s.ends_with(w)) return w.size();
  }
  return 0;
}

std::optional<SearchHit> hit_of(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;  // gone since it was indexed
  auto name = final_component(path);
  if (!name) return std::nullopt;
  SearchHit hit;
  hit.name = std::string(*name);
  hit.path = path;
  hit.size = static_cast<std::uint64_t>(st.st_blocks) * 512;
  hit.is_dir = S_ISDIR(st.st_mode);
  hit.category = hit.is_dir ? kOtherCategory : category_of(hit.name);
  hit.modified = S_ISLNK(st.st_mode) ? modified_secs(path)
                 : st.st_mtim.tv_sec >= 0 ? std::optional<std::uint64_t>(st.st_mtim.tv_sec)
                                          : std::nullopt;
  return hit;
}

}  // namespace

std::string_view trim_query(std::string_view query) {
  while (std::size_t n = space_at_start(query)) query.remove_prefix(n);
  while (std::size_t n = space_at_end(query)) query.remove_suffix(n);
  return query;
}

void order_hits(std::vector<SearchHit>& hits) {
  std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
    if (a.is_dir != b.is_dir) return !a.is_dir;
    if (a.size != b.size) return a.size > b.size;
    return a.name < b.name;  // char_traits<char> compares as unsigned bytes
  });
  if (hits.size() > kSearchHitCap) hits.resize(kSearchHitCap);
}

Result<SearchResults> search_files(std::string_view query, std::string_view scope, const CandidateIndex& index) {
  query = trim_query(query);
  if (query.size() < 2) return SearchResults{};
  auto candidates = gather_candidates(query, scope, index);
  if (!candidates) return Error{candidates.error()};
  const auto& paths = candidates->paths;

  std::vector<std::optional<SearchHit>> built(paths.size());
  tbb::parallel_for(std::size_t{0}, paths.size(), [&](std::size_t i) { built[i] = hit_of(paths[i]); });

  SearchResults results;
  results.scanned = paths.size();
  results.truncated = candidates->truncated;
  for (auto& h : built) {
    if (h) results.hits.push_back(std::move(*h));
  }
  order_hits(results.hits);
  return results;
}

void to_json(Json& j, const SearchHit& hit) {
  j = Json::object();
  j["name"] = hit.name;
  j["path"] = hit.path;
  j["size"] = hit.size;
  j["is_dir"] = hit.is_dir;
  j["category"] = hit.category;
  j["modified"] = optional_json(hit.modified);
}

void to_json(Json& j, const SearchResults& results) {
  j = Json::object();
  j["hits"] = results.hits;
  j["scanned"] = results.scanned;
  j["truncated"] = results.truncated;
}

}  // namespace zelvo
