#pragma once
// What a walk of a file tree leaves out, what it adds up and why it may have stopped short: below
// the tree and the walks' budget and plan, which all use them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "disk/categories.hpp"

namespace zelvo {

// Why a walk could not finish. Its totals are then short of what is there and must not be shown
// as the folder's.
enum class WalkFailure : unsigned char {
  kNone,
  kDescriptors,        // the process stayed out of file descriptors
  kSystemDescriptors,  // the system's table of open files stayed full
};

// The text a failed scan ends with ("too many open files").
std::string_view failure_text(WalkFailure failure);

// Folders a walk could not read whole, the root among them: how many, and the paths (as text) of
// at most kNamedUnreadable of them, in path order. Which ones are named when there are more is
// whichever the walk met first.
inline constexpr std::size_t kNamedUnreadable = 10;
struct Unreadable {
  std::uint64_t count = 0;
  std::vector<std::string> named;
};

// dir_totals' result: allocated bytes, file count (folders count 0) and category totals.
struct [[nodiscard]] DirTotals {
  std::uint64_t size = 0;
  std::uint64_t file_count = 0;
  Cats cats;
  WalkFailure failure = WalkFailure::kNone;  // not kNone: the walk gave up, the totals are short
  // Folders this user could not read whole (the root among them): the totals are then only what
  // could be read, at least what is there.
  std::uint64_t unreadable = 0;

  DirTotals& operator+=(const DirTotals& other) {
    size += other.size;
    file_count += other.file_count;
    cats += other.cats;
    unreadable += other.unreadable;
    if (failure == WalkFailure::kNone) failure = other.failure;
    return *this;
  }
  void add_file(unsigned category, std::uint64_t bytes) {
    size += bytes;
    file_count += 1;
    cats.add_file(category, bytes);
  }
  bool operator==(const DirTotals&) const = default;
};

// True only for the exact paths that walks never enter on this platform (whole-text comparison).
bool should_skip(std::string_view path);

}  // namespace zelvo
