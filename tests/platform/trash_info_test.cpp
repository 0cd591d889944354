/*
 * Checks the pure steps of moving an item to the Trash: the text of the record written beside a
 * trashed item, the entry name chosen for it, the search for a free number when names clash, and
 * the rule for which paths already lie inside a Trash. Each test feeds tables of inputs straight
 * to those functions. Nothing on disk is touched; the number search only sees the lambdas it is
 * given.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "base/text.hpp"
#include "platform/removal/trash_mover.hpp"
#include "platform/removal/trash_info.hpp"

namespace zelvo {
namespace {

TEST(TrashInfo, TheRecordCarriesThePathAsBytesAndTheLocalDate) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const std::time_t when = 1781612345;  // 2026-06-16 12:19:05 UTC
  const struct {
    std::string path;
    std::string written;
  } cases[] = {
      {"/home/ann/plain-file_1.txt", "/home/ann/plain-file_1.txt"},
      {"/a b/%41/\"q\"", "/a%20b/%2541/%22q%22"},
      {"/caf\xC3\xA9/two\nlines", "/caf%C3%A9/two%0Alines"},
      {"/bad\xFF", "/bad%FF"},
      {"relative/in/a/mount", "relative/in/a/mount"},
  };
  for (const auto& c : cases) {
    // Spaces, percent signs, quotes, newlines and every byte outside plain ASCII, whether valid
    // UTF-8 or not, must be percent-escaped, while letters, digits, hyphens, underscores, dots and
    // slashes pass as written and a relative path stays relative.
    EXPECT_EQ(trash_info_record(c.path, when),
              "[Trash Info]\nPath=" + c.written + "\nDeletionDate=2026-06-16T12:19:05\n")
        << c.path;
  }
}

TEST(TrashInfo, EntryNamesFitOneFolderEntryWithTheirRecord) {
  EXPECT_EQ(trash_entry_name("same.txt", 1), "same.txt");
  EXPECT_EQ(trash_entry_name("same.txt", 2), "same.txt.2");
  EXPECT_EQ(trash_entry_name("same.txt", 9999), "same.txt.9999");
  const std::string e_acute = "\xC3\xA9";
  // Moving the count of leading x's one byte at a time puts the two-byte character on each side of
  // the point where the name must be cut to fit, so a cut through its middle would show.
  for (std::size_t before : {230u, 231u, 232u, 233u}) {
    const std::string name = std::string(before, 'x') + e_acute + std::string(40, 'y');
    for (unsigned attempt : {1u, 10000u}) {
      const std::string got = trash_entry_name(name, attempt);
      // 255 bytes bounds one folder entry, and the record's name adds the info suffix to the same
      // entry name, so the name plus the suffix must fit.
      EXPECT_LE(got.size() + kTrashInfoSuffix.size(), 255u) << before;
      // The stem is what stands before the first dot, which drops any added number; the test names
      // hold no dot of their own, so it is the kept part of the name.
      const std::string stem = got.substr(0, got.find('.') == std::string::npos ? got.size() : got.find('.'));
      EXPECT_TRUE(is_valid_utf8(stem)) << before << ": a character was split";
      // The kept part must be a prefix of the original name, so fitting only shortens and never
      // alters.
      EXPECT_EQ(name.compare(0, stem.size(), stem), 0) << before;
    }
  }
}

// However the Trash is filled, the number chosen is free and found in few looks; a run of taken
// numbers ends where it ends, so the name is the next of the run.
TEST(TrashInfo, AFreeNumberIsFoundInFewLooksWhateverIsTaken) {
  // kLast, the largest unsigned, lets cases reach the very top of the number range.
  constexpr unsigned kLast = std::numeric_limits<unsigned>::max();
  constexpr unsigned kMostLooks = 100;
  // Each case gives which numbers are taken and the number already tried up to; first_free is set
  // only where the taken set leaves exactly one right answer, and otherwise the choice need only
  // be free and above zero.
  const struct {
    const char* what;
    std::function<bool(unsigned)> taken;
    unsigned after;
    std::optional<unsigned> first_free;  // the one number that must be chosen, if there is one
  } cases[] = {
      {"nothing taken", [](unsigned) { return false; }, 0, 1},
      {"the name itself", [](unsigned n) { return n == 1; }, 0, 2},
      {"10,000 of one name", [](unsigned n) { return n <= 10000; }, 0, 10001},
      {"100,000 of one name", [](unsigned n) { return n <= 100000; }, 0, 100001},
      {"a run past the strides' first look", [](unsigned n) { return n <= 6; }, 0, 7},
      {"a gap among the first", [](unsigned n) { return n != 3 && n < 50; }, 0, 3},
      {"tried up to 10 already", [](unsigned) { return false; }, 10, 11},
      {"all but the last number", [](unsigned n) { return n != kLast; }, 0, kLast},
      {"tried up to the last", [](unsigned n) { return n != 2718281; }, kLast, 2718281},
      {"runs with gaps", [](unsigned n) { return n <= 1000 || (n >= 1002 && n <= 5000) || n % 7 == 0; }, 0,
       std::nullopt},
      {"every stride's landing",
       [](unsigned n) { return n <= 5 || n == kLast || (n > 2 && ((n - 2) & (n - 3)) == 0); }, 0, std::nullopt},
      {"all but one odd number", [](unsigned n) { return n != 2718281; }, 0, 2718281},
  };
  for (const auto& c : cases) {
    unsigned looks = 0;
    // Wrapping the case's predicate counts every look the search makes, so the bound of kMostLooks
    // can be checked.
    const auto taken = [&](unsigned n) {
      ++looks;
      return c.taken(n);
    };
    // The draws come round to the odd free number now and then, as a random source would.
    unsigned draws = 0;
    // Every fifth draw returns the one free number of the last cases and the rest return distinct
    // numbers above 12345, so cases that depend on draws still reach an answer.
    const auto draw = [&]() -> std::uint32_t { return ++draws % 5 == 0 ? 2718281 : 12345 + draws; };
    const auto got = free_entry_number(taken, c.after, draw);
    EXPECT_LE(looks, kMostLooks) << c.what;
    ASSERT_TRUE(got) << c.what;
    // The raw predicate is used here so that checking the answer adds no looks.
    EXPECT_FALSE(c.taken(*got)) << c.what << ": " << *got << " is taken";
    EXPECT_GT(*got, 0u) << c.what;
    if (c.first_free) {
      EXPECT_EQ(*got, *c.first_free) << c.what;
    }
  }
  // Every number taken: none, still after few looks.
  unsigned looks = 0;
  // With every number taken and a draw that always returns the same value, the search must give up
  // with an empty result instead of looking on.
  EXPECT_FALSE(free_entry_number([&](unsigned) { return ++looks, true; }, 0, [] { return 7u; }));
  EXPECT_LE(looks, kMostLooks);
}

// Inside means the home Trash or below it, a mount's .Trash- followed by digits only, a numeric
// user folder under a shared .Trash, or anything under .Trashes; lookalike names and a bare shared
// .Trash do not count.
TEST(TrashInfo, WhatLiesInATrash) {
  const std::string home_trash = "/home/ann/.local/share/Trash";
  const struct {
    std::string path;
    bool inside;
  } cases[] = {
      {"/home/ann/.local/share/Trash", true},
      {"/home/ann/.local/share/Trash/files/x", true},
      {"/home/ann/.local/share/Trashcan/x", false},
      {"/home/ann/.local/share", false},
      {"/media/disk/.Trash-1000", true},
      {"/media/disk/.Trash-1000/files/x", true},
      {"/media/disk/.Trash-/x", false},
      {"/media/disk/.Trash-10a0/x", false},
      {"/media/disk/.Trash/1000/files/x", true},
      {"/media/disk/.Trash/1000", true},
      {"/media/disk/.Trash/notes", false},
      {"/media/disk/.Trash", false},
      {"/Volumes/Disk/.Trashes/501/x", true},
      {"/home/ann/Documents/Trash/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(in_a_trash(c.path, home_trash), c.inside) << c.path;
  // An empty home Trash path matches nothing, not even a path below where the home Trash would be.
  EXPECT_FALSE(in_a_trash("/home/ann/.local/share/Trash/files/x", ""));
}

}  // namespace
}  // namespace zelvo
