#pragma once
// The eight file categories, decided by a name's extension alone, and their per-tree totals.
#include <array>
#include <cstdint>
#include <string_view>

namespace zelvo {

// Index order is shared with the page: it colours, filters and labels by these numbers.
inline constexpr std::array<std::string_view, 8> CATEGORY_KEYS = {
    "video", "audio", "image", "document", "developer", "archive", "app", "other"};

inline constexpr unsigned kCategoryCount = 8;
inline constexpr unsigned kOtherCategory = 7;

// Per-category allocated bytes and file counts of a file or a folder tree.
struct Cats {
  std::array<std::uint64_t, kCategoryCount> bytes{};
  std::array<std::uint64_t, kCategoryCount> count{};

  // One file of `category` occupying `size` bytes.
  void add_file(unsigned category, std::uint64_t size) {
    bytes[category] += size;
    count[category] += 1;
  }
  Cats& operator+=(const Cats& other) {
    for (unsigned i = 0; i < kCategoryCount; ++i) {
      bytes[i] += other.bytes[i];
      count[i] += other.count[i];
    }
    return *this;
  }
  friend Cats operator+(Cats a, const Cats& b) { return a += b; }
  bool operator==(const Cats&) const = default;
};

// The category of a file name (its final path component) from its last extension; 7 when it has
// none or an unknown one. Touches no file.
unsigned category_of(std::string_view name);

// The category holding the most bytes; the lowest index on a tie; 7 when no category holds any.
unsigned dominant_category(const Cats& cats);

}  // namespace zelvo
