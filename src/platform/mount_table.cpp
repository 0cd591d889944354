#include "platform/mount_table.hpp"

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

std::optional<std::string> mount_inside(const std::vector<MountEntry>& table, std::string_view folder,
                                        std::uint64_t folder_mount, bool by_path_only) {
  if (by_path_only) {
    for (const auto& m : table) {
      if (strictly_inside(m.point, folder)) return m.point;
    }
    return std::nullopt;
  }
  std::unordered_map<std::uint64_t, std::size_t> by_id;
  by_id.reserve(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) by_id.emplace(table[i].id, i);
  // Whether a mount lies below the folder: its chain of parents reaches the folder's own mount
  // through a mount whose point lies inside the folder. Each mount is settled once, so the whole
  // question is linear in the table, and a loop in a damaged table settles as "no".
  enum : unsigned char { kOpen, kVisiting, kBelow, kNot };
  std::vector<unsigned char> state(table.size(), kOpen);
  std::vector<std::size_t> chain;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!strictly_inside(table[i].point, folder)) continue;
    chain.clear();
    std::size_t at = i;
    unsigned char settled = kNot;
    for (;;) {
      if (state[at] == kBelow || state[at] == kNot) {
        settled = state[at];
        break;
      }
      if (state[at] == kVisiting) break;
      state[at] = kVisiting;
      chain.push_back(at);
      if (table[at].parent == folder_mount) {
        settled = strictly_inside(table[at].point, folder) ? kBelow : kNot;
        break;
      }
      const auto up = by_id.find(table[at].parent);
      if (up == by_id.end()) break;
      at = up->second;
    }
    for (const std::size_t k : chain) state[k] = settled;
    if (settled == kBelow) return table[i].point;
  }
  return std::nullopt;
}

}  // namespace zelvo
