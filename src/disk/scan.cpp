#include "disk/scan.hpp"

#include <sys/stat.h>

#include <charconv>
#include <chrono>

#include "platform/text.hpp"

namespace zelvo {

std::vector<CategoryStat> category_stats(const Cats& cats) {
  std::vector<CategoryStat> out;
  out.reserve(kCategoryCount);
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
  auto tree = build_tree(path, kScanDepth);
  if (!tree) return Error{"Failed to scan: " + path};
  ScanResult result{std::move(tree->node), category_stats(tree->cats), 0};
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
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
}

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_escaped(std::string& out, std::string_view s) {
  const std::size_t mark = out.size();
  out.push_back('"');
  bool checked = false;
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') {
      // Texts are meant to be valid already; a stray invalid one is repaired, never thrown on.
      if (c >= 0x80 && !checked) {
        checked = true;
        if (!is_valid_utf8(s.substr(i))) {
          out.resize(mark);
          append_escaped(out, lossy_utf8(s));
          return;
        }
      }
      continue;
    }
    out.append(s.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default: {
        const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(u, 6);
      }
    }
  }
  out.append(s.substr(run));
  out.push_back('"');
}

void append_number(std::string& out, std::uint64_t v) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  out.append(buf, end);
}

}  // namespace

void append_json(std::string& out, const Node& node) {
  out.append("{\"name\":");
  append_escaped(out, node.name);
  out.append(",\"path\":");
  append_escaped(out, node.path);
  out.append(",\"size\":");
  append_number(out, node.size);
  out.append(node.is_dir ? ",\"is_dir\":true,\"file_count\":" : ",\"is_dir\":false,\"file_count\":");
  append_number(out, node.file_count);
  out.append(",\"category\":");
  append_number(out, node.category);
  if (!node.children.empty()) {
    out.append(",\"children\":[");
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      if (i) out.push_back(',');
      append_json(out, node.children[i]);
    }
    out.push_back(']');
  }
  out.push_back('}');
}

std::string json_text_of(const ScanResult& result) {
  std::string out;
  out.reserve(4096);
  out.append("{\"tree\":");
  append_json(out, result.tree);
  out.append(",\"categories\":[");
  for (std::size_t i = 0; i < result.categories.size(); ++i) {
    const CategoryStat& c = result.categories[i];
    if (i) out.push_back(',');
    out.append("{\"key\":");
    append_escaped(out, c.key);
    out.append(",\"bytes\":");
    append_number(out, c.bytes);
    out.append(",\"count\":");
    append_number(out, c.count);
    out.push_back('}');
  }
  out.append("],\"elapsed_ms\":");
  append_number(out, result.elapsed_ms);
  out.push_back('}');
  return out;
}

}  // namespace zelvo
