/*
 * Checks the directory scan from several sides: its totals on a generated tree against
 * testing::find_totals and dir_totals, its error texts, which roots become leaves, relative paths,
 * JSON key order and name bytes, the in_trash marks, and the scan_directory command's answers.
 * Trees are built fresh in a TempDir for each test. Where both JSON writers apply, the fast
 * json_text_of output must equal the text of the Json conversion.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "base/child_process.hpp"
#include "base/paths.hpp"
#include "commands/dispatch.hpp"
#include "disk/scan.hpp"
#include "support/answers.hpp"
#include "support/temp_dir.hpp"
#include "support/test_trash.hpp"
#include "support/walk_fixture.hpp"

namespace zelvo {
namespace {

using testing::allocated_of;
using testing::sized_file;
using testing::TempDir;

// The eight categories must come in CATEGORY_KEYS order and split the root between them: their
// bytes add up to tree.size and their counts to tree.file_count, so a file counted in no category,
// or in two, shows here.
void expect_categories_sum_to_root(const ScanResult& r) {
  ASSERT_EQ(r.categories.size(), 8u);
  std::uint64_t bytes = 0, count = 0;
  for (unsigned i = 0; i < 8; ++i) {
    EXPECT_EQ(r.categories[i].key, CATEGORY_KEYS[i]);
    bytes += r.categories[i].bytes;
    count += r.categories[i].count;
  }
  EXPECT_EQ(bytes, r.tree.size);
  EXPECT_EQ(count, r.tree.file_count);
}

// A small tree of every kind of entry, the same every time.
std::uint64_t make_mixed_tree(const TempDir& t, const std::string& root) {
  // The empty extension gives files with none; there are nine entries, matching the % 9 below.
  static const char* const exts[] = {".jpg", ".MP4", ".flac", ".pdf", ".cpp", ".zip", ".exe", "", ".log"};
  std::uint64_t x = 12345, entries = 0;
  // A linear congruential step from a fixed seed, so every run builds the same tree; the comma
  // expression stores the new state, then hands back its high bits, x >> 33.
  auto next = [&x] { return x = x * 6364136223846793005ull + 1442695040888963407ull, x >> 33; };
  std::vector<std::string> dirs{t.mkdir(root)};
  for (int i = 0; i < 120; ++i) {
    const std::string parent = dirs[next() % dirs.size()];
    dirs.push_back(parent + "/d" + std::to_string(i));
    ::mkdir(dirs.back().c_str(), 0755);
    ++entries;
  }
  for (int i = 0; i < 1500; ++i) {
    const std::string file = dirs[next() % dirs.size()] + "/f" + std::to_string(i) + exts[next() % 9];
    const std::uint64_t kinds[] = {0, 1, 3000, 5000, 70000, 65536, 200000, 1 << 20};
    sized_file(file, kinds[next() % 8]);
    ++entries;
    // From the eighth file of each hundred a hard link is made, and from the tenth a symbolic
    // link; each counts only when the call returns 0, so entries holds what really exists.
    if (i % 100 == 7) entries += ::link(file.c_str(), (file + ".again").c_str()) == 0;
    if (i % 100 == 9) entries += ::symlink(file.c_str(), (file + ".lnk").c_str()) == 0;
  }
  // A link back up to the root, which a walk that followed links would loop on; it counts only if
  // it could be made.
  entries += ::symlink(root.c_str(), (root + "/d3/up").c_str()) == 0;
  return entries;
}

TEST(ScanDirectory, TotalsEqualFindsBlockCountOnAGeneratedTree) {
  TempDir t;
  const std::string root = t / "gen";
  const std::uint64_t entries = make_mixed_tree(t, root);
  const auto [bytes, files] = testing::find_totals(root);
  ASSERT_GT(files, 1000u);
  // entries also includes the 120 folders and the links, so the files find reports must stay below
  // it.
  ASSERT_LT(files, entries);

  const DirTotals totals = dir_totals(root);
  EXPECT_EQ(totals.size, bytes);
  EXPECT_EQ(totals.file_count, files);
  auto scan = scan_directory(root);
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->tree.size, bytes);
  EXPECT_EQ(scan->tree.file_count, files);
  // Besides adding up, each category must match dir_totals index by index.
  expect_categories_sum_to_root(*scan);
  for (unsigned i = 0; i < 8; ++i) {
    EXPECT_EQ(scan->categories[i].bytes, totals.cats.bytes[i]);
    EXPECT_EQ(scan->categories[i].count, totals.cats.count[i]);
  }
  // The same walk twice gives the same tree, whatever the threads did.
  auto again = scan_directory(root);
  ASSERT_TRUE(again);
  // elapsed_ms is set to 0 on both sides so only tree and categories are compared; a different
  // child order from the threads would change the text.
  EXPECT_EQ(json_text_of(ScanResult{again->tree, again->categories, 0}),
            json_text_of(ScanResult{scan->tree, scan->categories, 0}));
}

TEST(ScanDirectory, ErrorTexts) {
  TempDir t;
  ASSERT_EQ(::symlink("nowhere", (t / "dangling").c_str()), 0);
  const struct {
    std::string path, error;
  } cases[] = {
      {"", "Path does not exist: "},
      {t / "missing", "Path does not exist: " + (t / "missing")},
      {t / "dangling", "Path does not exist: " + (t / "dangling")},
      {t / "missing/below", "Path does not exist: " + (t / "missing/below")},
#ifndef __APPLE__
      {"/proc", "Failed to scan: /proc"},
#endif
  };
  // Each case must fail with exactly this text: the empty path leaves nothing after the colon, and
  // a dangling link counts as missing rather than as an entry to scan.
  for (const auto& c : cases) {
    auto r = scan_directory(c.path);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error(), c.error);
  }
  auto inside = scan_directory("/proc/self/fdinfo");
  // A path below /proc still scans, so the refusal matches the whole path, not a prefix.
  EXPECT_TRUE(inside) << "only the exact path is skipped";
}

TEST(ScanDirectory, AFileOrALinkToAFolderIsALeaf) {
  TempDir t;
  const auto size = sized_file(t.mkdir("d") + "/song.mp3", 100000);
  ASSERT_EQ(::symlink((t / "d").c_str(), (t / "to-d").c_str()), 0);
  auto file = scan_directory(t / "d/song.mp3");
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->tree.is_dir);
  EXPECT_EQ(file->tree.size, size);
  expect_categories_sum_to_root(*file);
  // The .mp3 lands in category 1; the single file is both the root and the only counted file.
  EXPECT_EQ(file->categories[1].count, 1u);
  EXPECT_EQ(file->categories[1].bytes, size);
  const Json j = Json::parse(json_text_of(*file));
  EXPECT_FALSE(j["tree"].contains("children"));

  auto link = scan_directory(t / "to-d");
  ASSERT_TRUE(link);
  EXPECT_FALSE(link->tree.is_dir);
  // The link is not followed: its size is the link's own allocated size, not d's contents, and its
  // name stays the link's.
  EXPECT_EQ(link->tree.size, allocated_of(t / "to-d"));
  EXPECT_EQ(link->tree.name, "to-d");

  auto empty = scan_directory(t.mkdir("empty"));
  ASSERT_TRUE(empty);
  expect_categories_sum_to_root(*empty);
  // Even an empty folder writes all eight categories.
  EXPECT_EQ(Json::parse(json_text_of(*empty))["categories"].size(), 8u);
}

TEST(ScanDirectory, RelativePathsStayRelative) {
  TempDir t;
  sized_file(t.mkdir("rel/sub") + "/big.iso", 100000);
  char old[4096];
  ASSERT_TRUE(::getcwd(old, sizeof old));
  ASSERT_EQ(::chdir(t.path().c_str()), 0);
  auto r = scan_directory("rel");
  // The old directory is restored before any ASSERT can return early, so a failing check does not
  // leave later tests working inside the removed TempDir.
  ASSERT_EQ(::chdir(old), 0);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->tree.children.size(), 1u);
  EXPECT_EQ(r->tree.path, "rel");
  EXPECT_EQ(r->tree.children[0].path, "rel/sub");
  EXPECT_EQ(r->tree.children[0].children[0].path, "rel/sub/big.iso");
  EXPECT_EQ(r->tree.category, 5u);
}

TEST(ScanJson, KeyOrderChildrenOnlyWhenPresentAndAnyBytesInNames) {
  // Fields in order: name, path, size, is_dir, file_count, category, children. This name mixes
  // quotes, a backslash, control bytes and valid UTF-8, all of which must come back unchanged.
  Node leaf{"a\"b\\c\n\t\x01\x1f\x7f" "\xC3\xA9", "/x/a", 70000, false, 1, 3, {}};
  Node bad{"bad\xff\xfe" "end\xE2\x82", "/x/bad\xff", 65536, false, 1, 7, {}};
  Node folder{"x", "/x", 135536, true, 2, 3, {leaf, bad}};
  Node empty{"e", "/e", 0, true, 0, 7, {}};
  ScanResult r{Node{"/", "/", 135536, true, 2, 3, {folder, empty}}, category_stats({}), 42};
  const std::string fast = json_text_of(r);
  EXPECT_EQ(fast, json_text(Json(r)));
  const Json j = Json::parse(fast);
  std::vector<std::string> keys;
  for (auto it = j["tree"].begin(); it != j["tree"].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "size", "is_dir", "file_count", "category", "children"}));
  keys.clear();
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"tree", "categories", "elapsed_ms"}));
  // The empty folder has six keys, one fewer than the seven above, because children is left out.
  EXPECT_EQ(j["tree"]["children"][1].size(), 6u) << "no children key when there are none";
  EXPECT_FALSE(j["tree"]["children"][0]["children"][0].contains("children"));
  EXPECT_EQ(j["tree"]["children"][0]["children"][0]["name"], "a\"b\\c\n\t\x01\x1f\x7f\xC3\xA9");
  // Bytes that are not valid UTF-8 come back as replacement characters, three here, so the text
  // still parses.
  EXPECT_EQ(j["tree"]["children"][0]["children"][1]["name"], "bad\xEF\xBF\xBD\xEF\xBF\xBD" "end\xEF\xBF\xBD");
  // category_stats({}) gives zeroed entries, video first.
  EXPECT_EQ(j["categories"][0].dump(), R"({"key":"video","bytes":0,"count":0})");
  EXPECT_EQ(j["elapsed_ms"], 42);
}

// The node of `rel` below the scanned root, or null.
const Node* node_at(const Node& root, std::string_view rel) {
  // Once a piece has no match, at stays null and later pieces are skipped; an empty rel returns
  // the root, which the "" row below relies on.
  const Node* at = &root;
  for_each_component(rel, [&](std::string_view piece) {
    if (!at) return;
    const Node* next = nullptr;
    for (const Node& c : at->children) {
      // Of two children with one name, the last one wins.
      if (c.name == piece) next = &c;
    }
    at = next;
  });
  return at;
}

TEST(ScanDirectory, MarksWhatLiesInATrashAndNothingElse) {
  TempDir t;
  // The user's own Trash where the mover finds it: the tests' data folder lies outside their home.
  const std::string home_trash = testing::test_trash_folder();
  ::mkdir(home_trash.c_str(), 0700);
  // Only a .Trash- folder with a number, a numbered folder under .Trash and anything under
  // .Trashes are Trash; .Trash itself, a file straight in it, a plain Trash folder and .Trash-abc
  // are not.
  for (const std::string rel : {"vol/.Trash-1000/files/big.iso", "vol/.Trash/1000/files/clip.mov", "vol/.Trash/notes.bin",
                                "vol/.Trashes/501/x.bin", "vol/plain.bin", "vol/Trash/files/not-the-trash.bin",
                                "vol/.Trash-abc/files/plain.bin"}) {
    // enclosing_folder gives the folder part of rel, made before the file is written into it.
    t.mkdir(std::string(*enclosing_folder(rel)));
    sized_file(t / rel, 70000);
  }
  ::mkdir((home_trash + "/files").c_str(), 0700);
  sized_file(home_trash + "/files/old.iso", 70000);
  ASSERT_EQ(::symlink(home_trash.c_str(), (t / "vol/to-trash").c_str()), 0);
  ASSERT_EQ(::symlink(t.path().c_str(), (t / "hop").c_str()), 0);

  // Reached through a link above it, as a move would resolve it.
  auto r = scan_directory(t / "hop/vol");
  ASSERT_TRUE(r);
  const std::map<std::string, bool> want = {
      {"", false},
      {".Trash-1000", true},
      {".Trash-1000/files/big.iso", true},
      {".Trash", false},
      {".Trash/1000", true},
      {".Trash/1000/files/clip.mov", true},
      {".Trash/notes.bin", false},
      {".Trashes", true},
      {".Trashes/501/x.bin", true},
      {"plain.bin", false},
      {"Trash/files/not-the-trash.bin", false},
      {".Trash-abc/files/plain.bin", false},
  };
  for (const auto& [rel, in] : want) {
    const Node* n = node_at(r->tree, rel);
    ASSERT_TRUE(n) << rel;
    EXPECT_EQ(n->in_trash, in) << rel;
  }
  // The key is there only where it is true, in both writers.
  const std::string text = json_text_of(*r);
  EXPECT_EQ(text, json_text(Json(*r)));
  const Json j = Json::parse(text);
  // The scanned root is no Trash, so its object has no in_trash key at all.
  EXPECT_FALSE(j["tree"].contains("in_trash"));
  for (const auto& c : j["tree"]["children"]) {
    // A child carries the key exactly where its node is marked, and then only as true.
    EXPECT_EQ(c.contains("in_trash"), node_at(r->tree, c["name"].get<std::string>())->in_trash) << c["name"];
    if (c.contains("in_trash")) EXPECT_EQ(c["in_trash"], true);
  }

  // The Trash itself, scanned through a link to it, is all marked.
  auto trash = scan_directory(t / "vol/to-trash/files");
  ASSERT_TRUE(trash);
  // The path resolves into the home Trash, so even the scanned root is marked.
  EXPECT_TRUE(trash->tree.in_trash);
  ASSERT_FALSE(trash->tree.children.empty());
  EXPECT_TRUE(trash->tree.children[0].in_trash);
  auto itself = scan_directory(home_trash);
  ASSERT_TRUE(itself);
  EXPECT_TRUE(itself->tree.in_trash);
  EXPECT_TRUE(node_at(itself->tree, "files")->in_trash);
  // Walked through a link to it: the link is no Trash, all it leads to is.
  auto through = scan_directory(t / "vol/to-trash/");
  ASSERT_TRUE(through);
  // With the trailing slash the root is the link itself, which is not marked, while everything
  // reached through it is.
  EXPECT_FALSE(through->tree.in_trash);
  ASSERT_TRUE(node_at(through->tree, "files"));
  EXPECT_TRUE(node_at(through->tree, "files")->in_trash);
  EXPECT_TRUE(node_at(through->tree, "files/old.iso")->in_trash);
}

TEST(ScanCommand, AnswersThroughTheCommandTable) {
  TempDir t;
  const auto size = sized_file(t.mkdir("d") + "/clip.webm", 300000);
  SharedState state;
  CommandHandler handler{command_table(), state};
  testing::Answers answers;
  auto send = [&](Json args) {
    Call call = answers.call("scan_directory", std::move(args));
    // The handler must accept each call; the answer itself arrives later through answers.
    EXPECT_TRUE(handler(call));
  };
  send({{"path", t / "d"}});
  send(Json::object());
  // A path of the wrong type fails with its own text, giving the fourth distinct key; that text is
  // not checked.
  send({{"path", 7}});
  send({{"path", t / "none"}});
  auto got = answers.wait_for(4);
  ASSERT_EQ(got.size(), 4u);
  // Answers come back in no fixed order, so they are keyed by their error text, or "ok" for the
  // one that worked.
  std::map<std::string, Json> by_text;
  for (auto& [name, a] : got) {
    const Json envelope = Json::parse(envelope_text(a));
    by_text[a.ok ? "ok" : a.error] = envelope;
  }
  ASSERT_TRUE(by_text.count("ok"));
  const Json& value = by_text["ok"]["value"];
  EXPECT_EQ(value["tree"]["size"], size);
  EXPECT_EQ(value["tree"]["children"][0]["name"], "clip.webm");
  // Category 0 is video, where the .webm lands.
  EXPECT_EQ(value["tree"]["children"][0]["category"], 0);
  EXPECT_EQ(value["categories"][0]["bytes"], size);
  EXPECT_TRUE(value["elapsed_ms"].is_number_unsigned());
  EXPECT_TRUE(by_text.count("Path does not exist: " + (t / "none")));
  EXPECT_TRUE(by_text.count(
      "invalid args `path` for command `scan_directory`: command scan_directory missing required key path"));
  EXPECT_EQ(by_text.size(), 4u);
}

}  // namespace
}  // namespace zelvo
