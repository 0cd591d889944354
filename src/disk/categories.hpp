#pragma once
// The eight file categories, decided by a name's extension alone, and their per-tree totals.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/extensions.hpp"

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

// The shared extension table with one platform's own formats added, indexed by length so a
// lookup is a few integer comparisons.
class ExtensionTable {
 public:
  // Entries of `extra` that repeat one already placed, or are longer than the longest shared
  // extension, are left out: they could never change a name's category.
  explicit ExtensionTable(std::span<const ExtraExtension> extra = {});

  // The category of a file name (its final path component) from its last extension; 7 when it
  // has none or an unknown one.
  unsigned category_of(std::string_view name) const;

  static constexpr std::size_t kLongest = 12;
  static constexpr std::size_t kCapacity = 128;

 private:
  struct Slot {
    std::uint64_t lo = 0, hi = 0;
    unsigned category = 0;
  };
  std::array<Slot, kCapacity> slots_{};
  // The first slot of each length; slots of one length are sorted by their words.
  std::array<std::size_t, kLongest + 2> start_{};
};

// The category of a file name under this platform's table. Touches no file.
unsigned category_of(std::string_view name);

// The category holding the most bytes; the lowest index on a tie; 7 when no category holds any.
unsigned dominant_category(const Cats& cats);

}  // namespace zelvo
