#include "disk/search.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>

#include <tbb/task_group.h>

#include "base/paths.hpp"
#include "base/pools.hpp"
#include "disk/categories.hpp"
#include "platform/removal/trash_places.hpp"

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
  EntryMeta st;
  if (!read_entry(AT_FDCWD, path.c_str(), st)) return std::nullopt;  // gone since it was indexed
  auto name = final_component(path);
  if (!name) return std::nullopt;
  SearchHit hit;
  hit.name = std::string(*name);
  hit.path = path;
  hit.size = st.blocks * 512;
  hit.is_dir = S_ISDIR(st.mode);
  hit.category = hit.is_dir ? kOtherCategory : category_of(hit.name);
  hit.modified = S_ISLNK(st.mode) ? modified_secs(path)
                 : st.modified >= 0 ? std::optional<std::uint64_t>(st.modified)
                                    : std::nullopt;
  hit.id = listed_id_of(st);
  return hit;
}

// Candidates whose metadata one task reads.
constexpr std::size_t kReadBatch = 16;

struct Batch {
  std::vector<std::string> paths;
  std::vector<std::optional<SearchHit>> hits;
};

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

  // The metadata is read while the index program still prints: on a cold cache those reads are
  // most of the wait, and this way they overlap the program's own. Each batch is one task on an
  // arena of many threads, which keep many reads waiting on the disk at once; enqueued, so this
  // thread never waits to join it.
  std::vector<std::unique_ptr<Batch>> batches;
  tbb::task_group reads;
  auto next = std::make_unique<Batch>();
  const auto send = [&] {
    Batch* batch = next.get();
    batches.push_back(std::move(next));
    next = std::make_unique<Batch>();
    pools::search_read_arena().enqueue(reads.defer([batch] {
      batch->hits.reserve(batch->paths.size());
      for (const auto& path : batch->paths) batch->hits.push_back(hit_of(path));
    }));
  };
  Result<Candidates> candidates = Error{std::string()};
  try {
    candidates = gather_candidates(query, scope, index, [&](std::string_view path) {
      next->paths.emplace_back(path);
      if (next->paths.size() == kReadBatch) send();
    });
    if (!next->paths.empty()) send();
  } catch (...) {
    reads.cancel();
    reads.wait();
    throw;
  }
  reads.wait();
  if (!candidates) return Error{candidates.error()};

  SearchResults results;
  results.scanned = candidates->paths.size();
  results.truncated = candidates->truncated;
  for (auto& batch : batches) {
    for (auto& h : batch->hits) {
      if (h) results.hits.push_back(std::move(*h));
    }
  }
  order_hits(results.hits);
  // Only the hits answered are judged: each costs the resolving of its folder.
  const TrashRule rule;
  for (auto& hit : results.hits) hit.in_trash = rule.holds(hit.path);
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
  if (hit.in_trash) j["in_trash"] = true;
  if (hit.id.known()) j["identity"] = identity_text(hit.id);
}

void to_json(Json& j, const SearchResults& results) {
  j = Json::object();
  j["hits"] = results.hits;
  j["scanned"] = results.scanned;
  j["truncated"] = results.truncated;
}

}  // namespace zelvo
