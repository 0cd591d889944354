#include <gtest/gtest.h>

#include "disk/categories.hpp"

namespace zelvo {
namespace {

TEST(CategoryOf, ExtensionTableEdgeCases) {
  const struct {
    const char* name;
    unsigned category;
  } cases[] = {
      {"Movie.MP4", 0}, {"song.FLAC", 1}, {"IMG_0001.HEIC", 2}, {"Report.PDF", 3}, {"main.C", 4},
      {"x.7Z", 5}, {"Tool.EXE", 6},
      // no extension: none, leading dot only, a lone dot, a trailing dot
      {"Makefile", 7}, {".zshrc", 7}, {".", 7}, {"photo.", 7}, {"", 7}, {"..", 7},
      {"..jpg", 2}, {".config.json", 4},
      // only the last extension counts
      {"a.b.c", 4}, {"archive.tar", 5}, {"archive.tar.bz2", 5}, {"backup.tar.gz", 5}, {"notes.md.bak", 7},
      // folding is ASCII only; lengths outside 1..12 never match
      {"x.JP\xC3\x89G", 7}, {"x.jpgjpgjpgjpg", 7}, {"x.sparsebundles", 7},
      {"disk.sparsebundle", 5}, {"disk.SparseImage", 5}, {"Backup.xcarchive", 6}, {"Lib.framework", 6},
      {"Doc.numbers", 3}, {"a.Bundle", 6}, {"a.class", 4}, {"a.swift", 4}, {"a.pages", 3},
      // near misses of each word length
      {"a.mp5", 7}, {"a.jpe", 7}, {"a.numberz", 7}, {"a.sparseimagf", 7}, {"a.framewor", 7}, {"a.xcarchivf", 7},
      {"a.b", 7}, {"a.z", 7}, {"a.x\0z", 7},
      // every row's boundaries of the sorted table
      {"f.3gp", 0}, {"f.wmv", 0}, {"f.yml", 4}, {"f.zst", 5}, {"f.7z", 5}, {"f.xz", 5}, {"f.ai", 2},
      {"f.m2ts", 0}, {"f.webp", 2}, {"f.yaml", 4}, {"f.o", 4}, {"f.a", 4}, {"f.m", 4}, {"f.h", 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(category_of(c.name), c.category) << '"' << c.name << '"';
  }
  // An embedded NUL is a byte like any other.
  EXPECT_EQ(category_of(std::string_view("a.c\0", 4)), 7u);
  EXPECT_EQ(category_of(std::string_view("a\0.c", 4)), 4u);
}

TEST(CategoryOf, LeavesTheCallersTextAlone) {
  const std::string name = "LOUD.MP3";
  EXPECT_EQ(category_of(name), 1u);
  EXPECT_EQ(name, "LOUD.MP3");
}

TEST(DominantCategory, LargestBytesLowestIndexOnTiesOtherWhenEmpty) {
  Cats c;
  c.count = {3, 3, 3, 3, 3, 3, 3, 3};
  EXPECT_EQ(dominant_category(c), 7u) << "counts alone never decide";
  c.bytes = {0, 5, 5, 0, 0, 0, 0, 0};
  EXPECT_EQ(dominant_category(c), 1u);
  c.bytes = {9, 0, 0, 0, 0, 0, 0, 9};
  EXPECT_EQ(dominant_category(c), 0u);
  c.bytes = {0, 0, 0, 0, 0, 0, 1, 2};
  EXPECT_EQ(dominant_category(c), 7u);
}

TEST(Cats, AddsEntryByEntry) {
  Cats a, b;
  a.add_file(2, 100);
  b.add_file(2, 50);
  b.add_file(7, 0);
  const Cats sum = a + b;
  EXPECT_EQ(sum.bytes[2], 150u);
  EXPECT_EQ(sum.count[2], 2u);
  EXPECT_EQ(sum.count[7], 1u);
  EXPECT_EQ(sum.bytes[7], 0u);
  EXPECT_EQ(CATEGORY_KEYS.front(), "video");
  EXPECT_EQ(CATEGORY_KEYS[6], "app");
  EXPECT_EQ(CATEGORY_KEYS.back(), "other");
}

}  // namespace
}  // namespace zelvo
