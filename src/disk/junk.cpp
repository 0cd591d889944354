#include "disk/junk.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "disk/junk_walk.hpp"
#include "disk/tree.hpp"
#include "platform/dev_caches.hpp"
#include "platform/removal/trash_mover.hpp"
#include "platform/removal/trash_places.hpp"

namespace zelvo {
namespace {

// Measures `paths[i]` for every i in parallel; an empty tree gives none. A walk cut short is kept
// with its failure: its totals read smaller than what is there.
// Each with the identity of the entry measured, read just before it.
struct Measured {
  DirTotals totals;
  ListedId id;
};
std::vector<std::optional<Measured>> measure(const std::vector<std::string>& paths) {
  std::vector<std::optional<Measured>> out(paths.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, paths.size(), 1), [&](const auto& r) {
    for (std::size_t i = r.begin(); i != r.end(); ++i) {
      if (paths[i].empty()) continue;
      const ListedId id = listed_id_at(AT_FDCWD, paths[i].c_str());
      DirTotals t = dir_totals(paths[i]);
      // One that could not be read is kept whatever it holds: its size is only a lower bound.
      if (t.size > 0 || t.unreadable > 0 || t.failure != WalkFailure::kNone) out[i] = Measured{t, id};
    }
  });
  return out;
}

// A found folder as removal would act on it: its parent resolved, in a form where a string prefix
// is a path prefix by components ("/a/b/" holds "/a/b/c/", never "/a/bc/").
std::string key_of(const std::string& resolved) {
  std::string key = "/";
  for_each_component(resolved, [&key](std::string_view piece) { key.append(piece).push_back('/'); });
  return key;
}

// Which of the found folders are reported: none whose path is not valid text (the page would
// send back a path naming something else), none that lies in a Trash (its move is refused, and a
// clean stops at its first refusal), and none at or inside another one, whichever table found
// either, so no byte counts twice and no item goes with another's removal. The first of two finds
// of one folder stays.
std::vector<bool> outermost(const std::vector<std::string>& paths, const TrashRule& rule) {
  std::vector<std::string> keys(paths.size());
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].empty() || !is_valid_utf8(paths[i])) continue;
    const std::string resolved = TrashRule::resolved(paths[i]);
    if (rule.holds_resolved(resolved)) continue;
    keys[i] = key_of(resolved);
    order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<bool> keep(paths.size(), false);
  const std::string* last = nullptr;
  for (const std::size_t i : order) {
    // Sorted, a folder's contents follow it directly, so the last kept one is all to compare.
    if (last && keys[i].starts_with(*last)) continue;
    keep[i] = true;
    last = &keys[i];
  }
  return keep;
}

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);  // a link to a folder passes
}

void group_items(std::vector<JunkItem>&& items, JunkReport& report) {
  for (auto& item : items) {
    auto g = std::find_if(report.groups.begin(), report.groups.end(),
                          [&](const JunkGroup& group) { return group.kind == item.kind; });
    if (g == report.groups.end()) {
      report.groups.push_back({item.kind, item.note, item.refetch, 0, {}});
      g = report.groups.end() - 1;
    }
    g->total += item.size;
    g->items.push_back(std::move(item));
  }
  for (auto& g : report.groups) {
    std::stable_sort(g.items.begin(), g.items.end(), [](const auto& a, const auto& b) { return a.size > b.size; });
    report.total += g.total;
  }
  std::stable_sort(report.groups.begin(), report.groups.end(),
                   [](const auto& a, const auto& b) { return a.total > b.total; });
}

}  // namespace

Result<JunkReport> developer_junk(const std::optional<std::string>& home, const std::string& root) {
  const auto start = std::chrono::steady_clock::now();
  if (!home) return Error{"No home directory"};
  const std::string& walk_root = root.empty() ? *home : root;

  const auto rows = dev_cache_rows();
  std::vector<std::string> locations(rows.size());
  tbb::parallel_for(std::size_t{0}, rows.size(), [&](std::size_t i) {
    std::string at = dev_cache_location(rows[i], *home);
    if (is_folder(at)) locations[i] = std::move(at);
  });
  const TrashRule rule;
  std::vector<ProjectHit> hits;
  find_projects(walk_root, kProjectDepth, hits, rule);

  // Caches first, then the walk's finds; only the outermost of nested ones is measured.
  std::vector<std::string> found = locations;
  for (const auto& hit : hits) found.push_back(hit.first);
  const std::vector<bool> keep = outermost(found, rule);
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!keep[i]) found[i].clear();
  }
  const auto sizes = measure(found);

  std::vector<JunkItem> items;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!sizes[i]) continue;
    const DirTotals& t = sizes[i]->totals;
    if (t.failure != WalkFailure::kNone) {
      return Error{"Could not measure " + found[i] + ": " + std::string(failure_text(t.failure))};
    }
    const bool cache = i < rows.size();
    const std::string_view kind = cache ? rows[i].kind : hits[i - rows.size()].second->kind;
    const std::string_view note = cache ? rows[i].note : hits[i - rows.size()].second->note;
    const bool refetch = cache ? rows[i].refetch : hits[i - rows.size()].second->refetch;
    items.push_back({found[i], kind, t.size, t.file_count, note, refetch, t.unreadable, sizes[i]->id});
  }

  JunkReport report;
  group_items(std::move(items), report);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  report.elapsed_ms = static_cast<std::uint64_t>(ns.count()) / 1000000;
  return report;
}

Result<JunkReport> scan_developer_junk(const std::string& root) { return developer_junk(home_folder(), root); }

void to_json(Json& j, const JunkItem& item) {
  j = Json::object();
  j["path"] = item.path;
  j["kind"] = item.kind;
  j["size"] = item.size;
  j["file_count"] = item.file_count;
  j["note"] = item.note;
  j["refetch"] = item.refetch;
  if (item.unreadable > 0) j["unreadable"] = item.unreadable;
  if (item.id.known()) j["identity"] = identity_text(item.id);
}

void to_json(Json& j, const JunkGroup& group) {
  j = Json::object();
  j["kind"] = group.kind;
  j["note"] = group.note;
  j["refetch"] = group.refetch;
  j["total"] = group.total;
  j["items"] = group.items;
}

void to_json(Json& j, const JunkReport& report) {
  j = Json::object();
  j["groups"] = report.groups;
  j["total"] = report.total;
  j["elapsed_ms"] = report.elapsed_ms;
}

}  // namespace zelvo
