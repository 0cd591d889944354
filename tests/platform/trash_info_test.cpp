#include <gtest/gtest.h>
#include <stdlib.h>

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
  for (std::size_t before : {230u, 231u, 232u, 233u}) {
    const std::string name = std::string(before, 'x') + e_acute + std::string(40, 'y');
    for (unsigned attempt : {1u, 10000u}) {
      const std::string got = trash_entry_name(name, attempt);
      EXPECT_LE(got.size() + kTrashInfoSuffix.size(), 255u) << before;
      const std::string stem = got.substr(0, got.find('.') == std::string::npos ? got.size() : got.find('.'));
      EXPECT_TRUE(is_valid_utf8(stem)) << before << ": a character was split";
      EXPECT_EQ(name.compare(0, stem.size(), stem), 0) << before;
    }
  }
}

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
  EXPECT_FALSE(in_a_trash("/home/ann/.local/share/Trash/files/x", ""));
}

}  // namespace
}  // namespace zelvo
