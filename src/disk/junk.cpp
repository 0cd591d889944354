#include "disk/junk.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <unordered_set>

#include "disk/junk_walk.hpp"
#include "disk/tree.hpp"
#include "platform/dev_caches.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace zelvo {
namespace {

// Measures `paths[i]` for every i in parallel; an empty tree gives none.
std::vector<std::optional<DirTotals>> measure(const std::vector<std::string>& paths) {
  std::vector<std::optional<DirTotals>> out(paths.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, paths.size(), 1), [&](const auto& r) {
    for (std::size_t i = r.begin(); i != r.end(); ++i) {
      if (paths[i].empty()) continue;
      DirTotals t = dir_totals(paths[i]);
      if (t.size > 0) out[i] = t;
    }
  });
  return out;
}

// Paths compared component by component, so "a//b/" and "a/b" are one folder.
std::string path_key(std::string_view path) {
  std::string key = !path.empty() && path.front() == '/' ? "/" : "";
  for_each_component(path, [&key](std::string_view piece) { key.append(piece).push_back('/'); });
  return key;
}

// The folders already kept; a path at or below one of them is covered.
class Kept {
 public:
  bool covers(std::string_view path) const {
    const std::string key = path_key(path);
    for (std::size_t end = key.find('/', 1); end != std::string::npos; end = key.find('/', end + 1)) {
      if (keys_.count(key.substr(0, end + 1))) return true;
    }
    return false;
  }
  void add(std::string_view path) { keys_.insert(path_key(path)); }

 private:
  std::unordered_set<std::string> keys_;
};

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
  const auto cache_sizes = measure(locations);

  std::vector<JunkItem> items;
  Kept kept;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!cache_sizes[i] || kept.covers(locations[i])) continue;
    kept.add(locations[i]);
    items.push_back({lossy_utf8(locations[i]), rows[i].kind, cache_sizes[i]->size, cache_sizes[i]->file_count,
                     rows[i].note, rows[i].refetch});
  }

  std::vector<ProjectHit> hits;
  find_projects(walk_root, kProjectDepth, hits);
  // What a cache item already holds is not measured again.
  std::vector<std::string> hit_paths(hits.size());
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (!kept.covers(hits[i].first)) hit_paths[i] = hits[i].first;
  }
  const auto hit_sizes = measure(hit_paths);
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (!hit_sizes[i] || kept.covers(hit_paths[i])) continue;
    kept.add(hit_paths[i]);
    const ProjectPattern& p = *hits[i].second;
    items.push_back({lossy_utf8(hit_paths[i]), p.kind, hit_sizes[i]->size, hit_sizes[i]->file_count, p.note,
                     p.refetch});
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
