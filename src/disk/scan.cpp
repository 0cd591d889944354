/*
 * Runs the folder scan and writes its answer as JSON in two ways. scan_directory checks that the
 * path can be reached, walks it with build_tree to kScanDepth under the default TrashRule, fails
 * rather than report a walk that stopped short, and times the walk. The to_json overloads build a
 * Json value, while write_node and json_text_of write the same keys under the same conditions
 * straight into a string; a key added to one writer must be added to the other to keep the two
 * texts equal.
 */
#include "disk/scan.hpp"

#include <sys/stat.h>

#include <chrono>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "platform/removal/trash_places.hpp"

namespace zelvo {

std::vector<CategoryStat> category_stats(const Cats& cats) {
  std::vector<CategoryStat> out;
  out.reserve(kCategoryCount);
  // Entry i takes its key from CATEGORY_KEYS[i] and its bytes and count from the same index of
  // cats, so the result is ordered by category index.
  for (unsigned i = 0; i < kCategoryCount; ++i) out.push_back({CATEGORY_KEYS[i], cats.bytes[i], cats.count[i]});
  return out;
}

Result<ScanResult> scan_directory(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  struct stat st;
  // Follows links on purpose: a link to a folder passes here and is then walked as a leaf.
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0) {
    return Error{"Path does not exist: " + path};
  }
  const TrashRule rule;
  auto tree = build_tree(path, kScanDepth, &rule);
  if (!tree) return Error{"Failed to scan: " + path};
  // Short totals would pass for the folder's: the scan fails with the cause instead.
  if (tree->failure != WalkFailure::kNone) return Error{"Failed to scan: " + path + ": " + std::string(failure_text(tree->failure))};
  // elapsed_ms starts at 0 and is filled in below, so the time covers the walk and the category
  // totals but not the writing of the answer.
  ScanResult result{std::move(tree->node), category_stats(tree->cats), 0, std::move(tree->unreadable)};
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  // Integer division truncates: a 2,999,999 ns walk reports 2 ms.
  result.elapsed_ms = static_cast<std::uint64_t>(ns.count()) / 1000000;
  return result;
}

void to_json(Json& j, const Node& node) {
  j = Json::object();
  j["name"] = node.name;
  j["path"] = node.path;
  j["size"] = node.size;
  j["is_dir"] = node.is_dir;
  j["file_count"] = node.file_count;
  j["category"] = node.category;
  if (!node.children.empty()) j["children"] = node.children;
  if (node.unreadable) j["unreadable"] = true;
  if (node.in_trash) j["in_trash"] = true;
  if (node.id.known()) j["identity"] = identity_text(node.id);
}

void to_json(Json& j, const CategoryStat& stat) {
  j = Json::object();
  j["key"] = stat.key;
  j["bytes"] = stat.bytes;
  j["count"] = stat.count;
}

void to_json(Json& j, const ScanResult& result) {
  j = Json::object();
  j["tree"] = result.tree;
  j["categories"] = result.categories;
  j["elapsed_ms"] = result.elapsed_ms;
  if (result.unreadable.count > 0) {
    j["unreadable"] = {{"count", result.unreadable.count}, {"paths", result.unreadable.named}};
  }
}

namespace {

// Each child is written by recursion inside its parent's "children" array, and the optional keys
// follow the same tests as to_json(Node).
void write_node(JsonWriter& w, const Node& node) {
  w.begin_object();
  w.key("name").string(node.name);
  w.key("path").string(node.path);
  w.key("size").number(node.size);
  w.key("is_dir").boolean(node.is_dir);
  w.key("file_count").number(node.file_count);
  w.key("category").number(node.category);
  if (!node.children.empty()) {
    w.key("children").begin_array();
    for (const Node& child : node.children) write_node(w, child);
    w.end_array();
  }
  if (node.unreadable) w.key("unreadable").boolean(true);
  if (node.in_trash) w.key("in_trash").boolean(true);
  if (node.id.known()) w.key("identity").string(identity_text(node.id));
  w.end_object();
}

}  // namespace

void append_json(std::string& out, const Node& node) {
  JsonWriter w(out);
  write_node(w, node);
}

std::string json_text_of(const ScanResult& result) {
  std::string out;
  // Only an initial capacity; the string grows as the writer appends.
  out.reserve(4096);
  JsonWriter w(out);
  w.begin_object().key("tree");
  write_node(w, result.tree);
  w.key("categories").begin_array();
  for (const CategoryStat& c : result.categories) {
    w.begin_object().key("key").string(c.key).key("bytes").number(c.bytes).key("count").number(c.count).end_object();
  }
  w.end_array().key("elapsed_ms").number(result.elapsed_ms);
  if (result.unreadable.count > 0) {
    w.key("unreadable").begin_object().key("count").number(result.unreadable.count).key("paths").begin_array();
    for (const std::string& path : result.unreadable.named) w.string(path);
    w.end_array().end_object();
  }
  w.end_object();
  return out;
}

}  // namespace zelvo
