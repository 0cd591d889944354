/*
 * Finds an application's support items in the user's and the system Library folders and builds the
 * detail record. A Finder gathers candidates by exact name, by identifier inside folder listings
 * and by vendor subfolder. find_related drops repeats, measures each item in parallel and marks
 * whether the removal rules reach it. application_detail adds the bundle's own record and the sum
 * of all sizes.
 */
#include "apps/related.hpp"

#include <sys/stat.h>
#include <tbb/parallel_for.h>

#include <algorithm>

#include "apps/bundle_meta.hpp"
#include "apps/inventory.hpp"
#include "apps/removal.hpp"
#include "base/file_time.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "disk/tree.hpp"
#include "platform/listing.hpp"

namespace zelvo {
namespace {

struct Found {
  std::string raw;   // the path's bytes, for sizing
  std::string text;  // what the page gets and sends back
  std::string_view kind;
};

class Finder {
 public:
  std::vector<Found> items;

  void exact(const std::string& path, std::string_view kind) {
    struct stat st;
    // stat follows links, so a link is added only when its target exists.
    if (::stat(path.c_str(), &st) == 0) add(path, kind);
  }

  void contains(const std::string& folder, std::string_view id, std::string_view kind) {
    for (const auto& name : entry_names(folder)) {
      if (contains_identifier(name, id)) add(join_path(folder, name), kind);
    }
  }

  // Only the first entry matching the vendor, ignoring ASCII case, is searched; inside it each
  // entry equal to the product or the name is added, and an empty one matches nothing.
  void nested(const std::string& folder, std::string_view vendor, std::string_view product, std::string_view name,
              std::string_view kind) {
    std::string vendor_folder;
    for (const auto& entry : entry_names(folder)) {
      if (equal_ignoring_ascii_case(entry, vendor)) {
        vendor_folder = join_path(folder, entry);
        break;
      }
    }
    if (vendor_folder.empty()) return;
    for (const auto& entry : entry_names(vendor_folder)) {
      if ((!product.empty() && equal_ignoring_ascii_case(entry, product)) || (!name.empty() && equal_ignoring_ascii_case(entry, name))) {
        add(join_path(vendor_folder, entry), kind);
      }
    }
  }

 private:
  void add(std::string path, std::string_view kind) {
    std::string text = lossy_utf8(path);
    items.push_back({std::move(path), std::move(text), kind});
  }
};

// Splits on every dot, keeping empty pieces: "com.acme.Tool" gives com, acme and Tool, and "a..b"
// gives a, an empty piece and b.
std::vector<std::string_view> split_dots(std::string_view id) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = id.find('.', start);
    parts.push_back(id.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

}  // namespace

void to_json(Json& j, const RelatedItem& r) {
  j = Json{{"path", r.path},
           {"kind", r.kind},
           {"size", r.size},
           {"file_count", r.file_count},
           {"removable", r.removable}};
  // These two keys are written only when there is something to report.
  if (r.unreadable > 0) j["unreadable"] = r.unreadable;
  if (r.id.known()) j["identity"] = identity_text(r.id);
}

void to_json(Json& j, const AppDetail& d) {
  j = Json{{"app", d.app}, {"related", d.related}, {"total_size", d.total_size}};
}

bool identifier_qualifies(std::string_view id) {
  // "com.a" has a dot but only 5 bytes, so it is refused.
  return id.find('.') != std::string_view::npos && id.size() >= 6 && plain_component(id);
}

bool contains_identifier(std::string_view name, std::string_view id) {
  if (id.empty()) return false;
  // Every occurrence is tried, resuming one byte later; it must start the name or follow a dot,
  // and end the name or precede one: in "group.com.app" the match at 6 qualifies.
  for (std::size_t at = name.find(id); at != std::string_view::npos; at = name.find(id, at + 1)) {
    const std::size_t end = at + id.size();
    if ((at == 0 || name[at - 1] == '.') && (end == name.size() || name[end] == '.')) return true;
  }
  return false;
}

std::vector<RelatedItem> find_related(const BundleKeys& app, const AppPlaces& places) {
  if (!places.home) return {};
  const std::string lib = join_path(*places.home, "Library");
  const std::string& sys = places.library;
  auto in = [](const std::string& folder, std::string_view name) { return join_path(folder, name); };
  Finder f;

  // A key that is not one plain entry name would reach a folder above or beside the one meant
  // ("." is the Caches folder itself).
  for (const std::string& key : {app.bundle_id, app.name}) {
    if (!plain_component(key)) continue;
    f.exact(in(lib, "Application Support/" + key), "Application Support");
    f.exact(in(lib, "Caches/" + key), "Caches");
    f.exact(in(lib, "Logs/" + key), "Logs");
    f.exact(in(sys, "Application Support/" + key), "Application Support (system)");
    f.exact(in(sys, "Caches/" + key), "Caches (system)");
    f.exact(in(sys, "Logs/" + key), "Logs (system)");
  }
  const std::string& bid = app.bundle_id;
  if (identifier_qualifies(bid)) {
    f.exact(in(lib, "Containers/" + bid), "Container");
    f.exact(in(lib, "WebKit/" + bid), "WebKit data");
    f.exact(in(lib, "HTTPStorages/" + bid), "HTTP storage");
    f.exact(in(lib, "HTTPStorages/" + bid + ".binarycookies"), "Cookies");
    f.exact(in(lib, "Cookies/" + bid + ".binarycookies"), "Cookies");
    f.exact(in(lib, "Preferences/" + bid + ".plist"), "Preferences");
    f.exact(in(sys, "Preferences/" + bid + ".plist"), "Preferences (system)");
    f.exact(in(lib, "Saved Application State/" + bid + ".savedState"), "Saved state");
    f.exact(in(lib, "Application Scripts/" + bid), "Application scripts");
    f.contains(in(lib, "Group Containers"), bid, "Group container");
    f.contains(in(lib, "Preferences/ByHost"), bid, "Preferences");
    f.contains(in(lib, "LaunchAgents"), bid, "Launch agent");
    f.contains(in(sys, "LaunchAgents"), bid, "Launch agent (system)");
    f.contains(in(sys, "LaunchDaemons"), bid, "Launch daemon (system)");
    f.contains(in(sys, "PrivilegedHelperTools"), bid, "Helper tool (system)");
    // The vendor is the second piece and the product the last: "com.acme.Tool" looks for acme/Tool
    // and acme/<app name>; identifiers with fewer than three pieces skip this.
    const auto parts = split_dots(bid);
    if (parts.size() >= 3) {
      const std::string_view vendor = parts[1], product = parts.back();
      f.nested(in(lib, "Application Support"), vendor, product, app.name, "Application Support");
      f.nested(in(lib, "Caches"), vendor, product, app.name, "Caches");
      f.nested(in(lib, "Logs"), vendor, product, app.name, "Logs");
      f.nested(in(sys, "Application Support"), vendor, product, app.name, "Application Support (system)");
    }
  }

  auto& found = f.items;
  // Repeats are keyed on the text the page gets; sorting first brings them together for unique,
  // and the stable sort keeps the first one found.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.text < b.text; });
  found.erase(std::unique(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.text == b.text; }),
              found.end());

  const auto rules = RemovalRules::of(places);
  std::vector<RelatedItem> items(found.size());
  // Each slot of items is written by one task only; a walk cut short throws out of measured_totals
  // and fails the whole call.
  tbb::parallel_for(std::size_t{0}, found.size(), [&](std::size_t i) {
    const DirTotals t = measured_totals(found[i].raw);
    // An item is marked removable only when the removal rules reach it, and its identity is
    // recorded only when the reached entry exists.
    const auto reached = reach_removable(found[i].raw, rules);
    items[i] = RelatedItem{.path = found[i].text,
                           .kind = std::string(found[i].kind),
                           .size = t.size,
                           .file_count = t.file_count,
                           .removable = reached.ok(),
                           .unreadable = t.unreadable,
                           .id = reached && reached->exists() ? listed_id_of(*reached->entry()) : ListedId{}};
  });
  // Largest first; equal sizes keep the path-text order from the earlier sort.
  std::stable_sort(items.begin(), items.end(),
                   [](const RelatedItem& a, const RelatedItem& b) { return a.size > b.size; });
  return items;
}

Result<AppDetail> application_detail(const std::string& path, const AppPlaces& places) {
  struct stat st;
  // A path with a NUL byte is refused before stat, whose C string would stop at that byte.
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Error{"No application bundle at " + path};
  }
  bool under_system = false;
  // The bundle counts as a system one only for an absolute path whose first component is System,
  // as in /System/Applications/Notes.app.
  if (path.starts_with('/')) {
    bool first = true;
    for_each_component(path, [&](std::string_view piece) {
      if (first) under_system = piece == "System";
      first = false;
    });
  }
  AppDetail d;
  BundleMeta meta = read_meta(path);
  // The keys are copied out before meta is moved into app_info.
  const BundleKeys keys = meta.keys;
  d.app = app_info(path, under_system, std::move(meta));
  // The record keeps the path exactly as given rather than its lossy text.
  d.app.path = path;
  d.related = find_related(keys, places);
  d.total_size = d.app.size;
  for (const auto& r : d.related) d.total_size += r.size;
  return d;
}

}  // namespace zelvo
