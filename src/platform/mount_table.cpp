#include "platform/mount_table.hpp"

#include <algorithm>
#include <unordered_map>

#include "base/lines.hpp"
#include "base/paths.hpp"

namespace zelvo {
namespace {

std::optional<std::uint64_t> number(std::string_view s) {
  if (s.empty() || s.size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// The kernel writes space, tab, newline and backslash in a path as a backslash and three octal
// digits; anything else after a backslash is kept as it stands.
std::string unescaped(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto octal = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '7'; };
    if (s[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3) && s[i + 1] <= '3') {
      out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

std::vector<MountEntry> parse_mountinfo(std::string_view text) {
  std::vector<MountEntry> out;
  for (std::string_view line : lines(text)) {
    std::string_view fields[5];
    std::size_t n = 0;
    std::size_t at = 0;
    while (n < 5 && at < line.size()) {
      const std::size_t space = line.find(' ', at);
      const std::size_t end = space == std::string_view::npos ? line.size() : space;
      if (end > at) fields[n++] = line.substr(at, end - at);
      at = end + 1;
    }
    if (n < 5) continue;
    const auto id = number(fields[0]);
    const auto parent = number(fields[1]);
    if (!id || !parent || fields[4][0] != '/') continue;
    out.push_back(MountEntry{*id, *parent, unescaped(fields[4])});
  }
  return out;
}

MountIndex::MountIndex(std::vector<MountEntry> table) : table_(std::move(table)) {
  by_id_.reserve(table_.size());
  for (std::size_t i = 0; i < table_.size(); ++i) by_id_.emplace(table_[i].id, i);
  by_parent_.reserve(table_.size());
  for (std::size_t i = 0; i < table_.size(); ++i) {
    if (table_[i].parent != table_[i].id) by_parent_.emplace(table_[i].parent, i);
  }
  by_point_.resize(table_.size());
  for (std::size_t i = 0; i < table_.size(); ++i) by_point_[i] = i;
  std::sort(by_point_.begin(), by_point_.end(),
            [&](std::size_t a, std::size_t b) { return table_[a].point < table_[b].point; });
}

std::optional<std::string> MountIndex::inside(std::string_view folder, std::uint64_t folder_mount,
                                              bool by_path_only) const {
  // The kernel writes mount points without "." pieces or doubled separators, so every one inside
  // the folder begins with the folder and a separator: they lie together in byte order.
  std::string prefix(folder);
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  if (prefix != "/") prefix.push_back('/');
  const auto below = [&](std::size_t i, const std::string& key) { return table_[i].point < key; };
  auto from = std::lower_bound(by_point_.begin(), by_point_.end(), prefix, below);
  std::string past = prefix;
  past.back() = static_cast<char>('/' + 1);
  auto to = std::lower_bound(from, by_point_.end(), past, below);
  std::vector<std::size_t> candidates;
  for (auto it = from; it != to; ++it) {
    if (strictly_inside(table_[*it].point, folder)) candidates.push_back(*it);
  }
  std::sort(candidates.begin(), candidates.end());
  if (by_path_only) {
    if (candidates.empty()) return std::nullopt;
    return table_[candidates.front()].point;
  }
  // Whether a mount lies below the folder: its chain of parents reaches the folder's own mount
  // through a mount whose point lies inside the folder. Each mount is settled once, so a question
  // is linear in the mounts it visits, and a loop in a damaged table settles as "no".
  enum : unsigned char { kOpen, kVisiting, kBelow, kNot };
  std::unordered_map<std::size_t, unsigned char> state;
  std::vector<std::size_t> chain;
  const auto state_of = [&](std::size_t i) {
    const auto it = state.find(i);
    return it == state.end() ? static_cast<unsigned char>(kOpen) : it->second;
  };
  for (const std::size_t i : candidates) {
    chain.clear();
    std::size_t at = i;
    unsigned char settled = kNot;
    for (;;) {
      const unsigned char st = state_of(at);
      if (st == kBelow || st == kNot) {
        settled = st;
        break;
      }
      if (st == kVisiting) break;
      state[at] = kVisiting;
      chain.push_back(at);
      if (table_[at].parent == folder_mount) {
        settled = strictly_inside(table_[at].point, folder) ? kBelow : kNot;
        break;
      }
      const auto up = by_id_.find(table_[at].parent);
      if (up == by_id_.end()) break;
      at = up->second;
    }
    for (const std::size_t k : chain) state[k] = settled;
    if (settled == kBelow) return table_[i].point;
  }
  return std::nullopt;
}

std::vector<const MountEntry*> MountIndex::children_of(std::uint64_t id) const {
  std::vector<std::size_t> at;
  const auto [from, to] = by_parent_.equal_range(id);
  for (auto it = from; it != to; ++it) at.push_back(it->second);
  std::sort(at.begin(), at.end());
  std::vector<const MountEntry*> out;
  out.reserve(at.size());
  for (const std::size_t i : at) out.push_back(&table_[i]);
  return out;
}

bool MountIndex::descends_from(std::uint64_t id, std::uint64_t ancestor) const {
  // Bounded by the table's size, so a loop in a damaged table ends.
  for (std::size_t steps = 0; steps <= table_.size(); ++steps) {
    if (id == ancestor) return true;
    const auto it = by_id_.find(id);
    if (it == by_id_.end() || table_[it->second].parent == id) return false;
    id = table_[it->second].parent;
  }
  return false;
}

std::optional<std::string> mount_inside(const std::vector<MountEntry>& table, std::string_view folder,
                                        std::uint64_t folder_mount, bool by_path_only) {
  return MountIndex(table).inside(folder, folder_mount, by_path_only);
}

}  // namespace zelvo
