/*
 * Pins down how a file name maps to one of eight category indexes, with 7 for no match. Only the
 * text after the last dot counts, and it is matched without regard to ASCII case. Platform tables
 * place package formats only on their own platform, and additions never override the shared table.
 * Cats adds up bytes and counts per index, and the dominant category is chosen by bytes.
 */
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
  // The name is printed in quotes, so a failure on an empty or dot-only name still shows which row
  // failed.
  for (const auto& c : cases) {
    EXPECT_EQ(category_of(c.name), c.category) << '"' << c.name << '"';
  }
  // An embedded NUL is a byte like any other.
  EXPECT_EQ(category_of(std::string_view("a.c\0", 4)), 7u);
  // Built with an explicit length, the NUL stays in the view. In "a.c\0" the extension is the two
  // bytes "c\0", which match nothing. In "a\0.c" the last dot still leaves "c".
  EXPECT_EQ(category_of(std::string_view("a\0.c", 4)), 4u);
}

TEST(CategoryOf, EachPlatformPlacesOnlyItsOwnPackageAndApplicationFormats) {
  const ExtensionTable linux_table(extension_lists::kLinux);
  const ExtensionTable mac_table(extension_lists::kMacos);
  const struct {
    const char* name;
    unsigned on_linux;
    unsigned on_mac;
  } cases[] = {
      {"tool_1.0_amd64.deb", 5, 7}, {"tool-1.0.x86_64.RPM", 5, 7}, {"Editor-x86_64.AppImage", 6, 7},
      {"org.example.App.flatpak", 6, 7}, {"tool_42.snap", 6, 7},
      // the shared table holds on both
      {"Installer.dmg", 5, 5}, {"Installer.pkg", 5, 5}, {"Tool.app", 6, 6}, {"x.7z", 5, 5},
      // near misses and names that only contain a format's word
      {"a.debs", 7, 7}, {"a.de", 7, 7}, {"a.appimag", 7, 7}, {"a.snapshot", 7, 7}, {"deb", 7, 7},
      {".snap", 7, 7}, {"flatpak.", 7, 7}, {"x.deb.bak", 7, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linux_table.category_of(c.name), c.on_linux) << '"' << c.name << '"';
    EXPECT_EQ(mac_table.category_of(c.name), c.on_mac) << '"' << c.name << '"';
  }
  // The scans' own lookup is this platform's table.
  const ExtensionTable own(platform_extensions());
  // These names are compared with the default category_of rather than with fixed numbers, so the
  // check holds on whichever platform runs it.
  for (const char* name : {"a.deb", "a.rpm", "a.appimage", "a.flatpak", "a.snap", "a.dmg", "Makefile"}) {
    EXPECT_EQ(category_of(name), own.category_of(name)) << name;
  }
}

TEST(CategoryOf, AnAdditionNeverOverridesTheSharedTable) {
  // mp4 collides with the shared table, deb is listed twice with different categories, and the
  // last word is thirteen characters long, beyond the twelve that can match.
  const ExtraExtension extra[] = {{"mp4", 6}, {"deb", 5}, {"deb", 6}, {"thirteenchars", 5}};
  const ExtensionTable table(extra);
  EXPECT_EQ(table.category_of("a.mp4"), 0u);
  EXPECT_EQ(table.category_of("a.deb"), 5u) << "the first of two entries stands";
  EXPECT_EQ(table.category_of("a.thirteenchars"), 7u);
  // A default-built table has no additions, so deb falls to 7 while shared entries such as mp4
  // still match.
  EXPECT_EQ(ExtensionTable().category_of("a.deb"), 7u);
  EXPECT_EQ(ExtensionTable().category_of("Movie.MP4"), 0u);
}

TEST(CategoryOf, LeavesTheCallersTextAlone) {
  const std::string name = "LOUD.MP3";
  EXPECT_EQ(category_of(name), 1u);
  // category_of folds case for matching without writing into the caller's string.
  EXPECT_EQ(name, "LOUD.MP3");
}

TEST(DominantCategory, LargestBytesLowestIndexOnTiesOtherWhenEmpty) {
  Cats c;
  c.count = {3, 3, 3, 3, 3, 3, 3, 3};
  // Every byte total is zero here, so equal counts of 3 yield index 7.
  EXPECT_EQ(dominant_category(c), 7u) << "counts alone never decide";
  c.bytes = {0, 5, 5, 0, 0, 0, 0, 0};
  EXPECT_EQ(dominant_category(c), 1u);
  c.bytes = {9, 0, 0, 0, 0, 0, 0, 9};
  // Indexes 0 and 7 both hold 9 bytes; the lower index, 0, wins.
  EXPECT_EQ(dominant_category(c), 0u);
  c.bytes = {0, 0, 0, 0, 0, 0, 1, 2};
  // Index 7, other, wins on bytes like any other index: 2 beats 1.
  EXPECT_EQ(dominant_category(c), 7u);
}

TEST(Cats, AddsEntryByEntry) {
  Cats a, b;
  a.add_file(2, 100);
  b.add_file(2, 50);
  b.add_file(7, 0);
  // operator+ adds index by index, and add_file with zero bytes still counts one file.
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
