// What moves is what the user saw: every view lists its items with the identity of the entry, the
// page sends it back beside the path, and a removal refuses an entry that is no longer that one.
// One table per view: the item listed, then put aside and replaced by a file, a folder or a link,
// then confirmed; and the same item unchanged, or grown, which still moves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "apps/related.hpp"
#include "apps/removal.hpp"
#include "commands/disk_commands.hpp"
#include "disk/delete_to_trash.hpp"
#include "disk/junk.hpp"
#include "disk/listed_item.hpp"
#include "disk/scan.hpp"
#include "disk/search.hpp"
#include "platform/removal/trash_mover.hpp"
#include "support/name_index.hpp"
#include "support/temp_dir.hpp"
#include "support/test_trash.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr std::size_t kListed = 1 << 20;
constexpr std::size_t kReplacement = 512 << 10;

void write_bytes(const std::string& path, std::size_t n, std::ios::openmode mode = std::ios::trunc) {
  std::ofstream out(path, std::ios::binary | mode);
  out << std::string(n, 'z');
}

// What happens to the listed item between the listing and the confirmation.
enum class Change { kNone, kGrown, kFile, kFolder, kLink };

struct Row {
  const char* what;
  Change change;
  bool moves;
};

const Row kRows[] = {
    {"unchanged", Change::kNone, true},
    {"grown in place", Change::kGrown, true},
    {"replaced by a file", Change::kFile, false},
    {"replaced by a folder", Change::kFolder, false},
    {"replaced by a link to it", Change::kLink, false},
};

// Puts the listed item aside (another program moved it) and makes the replacement in its place.
// Returns where the listed item now lies.
std::string apply(Change change, const std::string& path, const std::string& aside) {
  const bool folder = fs::is_directory(fs::symlink_status(path));
  switch (change) {
    case Change::kNone: return path;
    case Change::kGrown:
      if (folder) {
        write_bytes(path + "/written-by-a-build.o", kReplacement);
      } else {
        write_bytes(path, kReplacement, std::ios::app);
      }
      return path;
    default: break;
  }
  fs::create_directories(fs::path(aside).parent_path());
  fs::rename(path, aside);
  if (change == Change::kFile) {
    write_bytes(path, kReplacement);
  } else if (change == Change::kFolder) {
    fs::create_directory(path);
    write_bytes(path + "/new-work.txt", kReplacement);
  } else {
    fs::create_symlink(aside, path);
  }
  return aside;
}

// The page's round trip: the identity as text, read back as the command reads it.
ListedId sent_back(const ListedId& listed) {
  EXPECT_TRUE(listed.known());
  auto back = parse_identity(identity_text(listed));
  EXPECT_TRUE(back.has_value()) << identity_text(listed);
  return back.value_or(ListedId{});
}

// How many entries the tests' Trash holds: one table's rows share it.
std::size_t trashed_count() {
  const fs::path files = fs::path(testing::test_trash_folder()) / "files";
  if (!fs::exists(files)) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(files), fs::directory_iterator()));
}

// The outcome every view's removal must show for a row: the listed item and the replacement
// where they were when refused and nothing more in the Trash, the item in the Trash when it moves.
void expect_outcome(const Row& row, const std::string& path, const std::string& now_at, std::size_t trashed_before,
                    const Result<Freed>& answer, const std::string& refusal_lead) {
  SCOPED_TRACE(row.what);
  if (row.moves) {
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_GE(answer->bytes, kListed);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_GT(trashed_count(), trashed_before);
    return;
  }
  ASSERT_FALSE(answer) << "moved " << answer->bytes << " bytes of an item the user never saw";
  EXPECT_EQ(answer.error(), refusal_lead + refusal_text(changed_since_listed()));
  EXPECT_NE(answer.error().find("changed since it was listed"), std::string::npos);
  EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << "the replacement stays";
  EXPECT_TRUE(fs::exists(fs::symlink_status(now_at))) << "the item the user saw stays";
  EXPECT_EQ(trashed_count(), trashed_before) << "nothing of it went to the Trash";
}

const Node* child_named(const Node& folder, const std::string& name) {
  for (const auto& c : folder.children) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

TEST(ListedIdentity, StorageListMovesOnlyTheEntryTheScanListed) {
  for (const bool folder : {false, true}) {
    for (const Row& row : kRows) {
      TempDir t;
      const std::string name = std::string(folder ? "work-" : "b-") + std::to_string(&row - kRows) + ".bin";
      const std::string root = t.mkdir("home");
      if (folder) {
        t.mkdir("home/" + name);
        write_bytes(root + "/" + name + "/a.o", kListed);
      } else {
        write_bytes(root + "/" + name, kListed);
      }
      auto scan = scan_directory(root);
      ASSERT_TRUE(scan) << scan.error();
      const Node* node = child_named(scan->tree, name);
      ASSERT_NE(node, nullptr);
      const ListedId listed = sent_back(node->id);
      const std::string now_at = apply(row.change, node->path, t / ("Kept/" + name));
      const std::size_t before = trashed_count();
      auto answer = delete_to_trash({node->path}, {listed});
      SCOPED_TRACE(folder ? "a folder listed" : "a file listed");
      expect_outcome(row, node->path, now_at, before, answer, "Failed to trash " + node->path + ": ");
    }
  }
}

TEST(ListedIdentity, SearchHitMovesOnlyTheEntrySearchRead) {
  for (const Row& row : kRows) {
    TempDir t;
    const std::string name = "found-" + std::to_string(&row - kRows) + ".mkv";
    const std::string root = t.mkdir("home");
    write_bytes(root + "/" + name, kListed);
    const std::string db = t / "names.db";
    testing::build_name_index(root, db);
    auto results = search_files(name, root, CandidateIndex{.database = db});
    ASSERT_TRUE(results) << results.error();
    ASSERT_EQ(results->hits.size(), 1u);
    const SearchHit& hit = results->hits[0];
    const ListedId listed = sent_back(hit.id);
    const std::string now_at = apply(row.change, hit.path, t / ("Kept/" + name));
    const std::size_t before = trashed_count();
    auto answer = delete_to_trash({hit.path}, {listed});
    expect_outcome(row, hit.path, now_at, before, answer, "Failed to trash " + hit.path + ": ");
  }
}

TEST(ListedIdentity, DeveloperItemMovesOnlyTheFolderTheReportListed) {
  for (const Row& row : kRows) {
    TempDir t;
    const std::string home = t.mkdir("home");
    const std::string name = "proj-" + std::to_string(&row - kRows);
    const std::string project = t.mkdir("home/" + name);
    t.write("home/" + name + "/package.json");
    write_bytes(t.write("home/" + name + "/node_modules/x/a.js"), kListed);
    auto report = developer_junk(home, "");
    ASSERT_TRUE(report) << report.error();
    const JunkItem* item = nullptr;
    for (const auto& g : report->groups) {
      for (const auto& i : g.items) {
        if (i.path == project + "/node_modules") item = &i;
      }
    }
    ASSERT_NE(item, nullptr);
    const ListedId listed = sent_back(item->id);
    const std::string now_at = apply(row.change, item->path, t / "Kept/node_modules");
    const std::size_t before = trashed_count();
    auto answer = delete_to_trash({item->path}, {listed});
    expect_outcome(row, item->path, now_at, before, answer, "Failed to trash " + item->path + ": ");
  }
}

TEST(ListedIdentity, UninstallMovesOnlyTheSupportItemTheDetailListed) {
  for (const Row& row : kRows) {
    TempDir t;
    AppPlaces places;
    places.applications = t.mkdir("Applications");
    places.library = t.mkdir("Library");
    places.home = t.mkdir("home");
    const std::string app = t.mkdir("Applications/Foo.app/Contents");
    t.write("Applications/Foo.app/Contents/Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
            "<string>com.example.foo</string><key>CFBundleName</key><string>Foo</string></dict></plist>");
    const std::string bundle = fs::path(app).parent_path().string();
    const std::string support = t.mkdir("home/Library/Caches/com.example.foo");
    write_bytes(support + "/data", kListed);
    auto detail = application_detail(bundle, places);
    ASSERT_TRUE(detail) << detail.error();
    const RelatedItem* item = nullptr;
    for (const auto& r : detail->related) {
      if (r.path == support) item = &r;
    }
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->removable);
    const ListedId listed = sent_back(item->id);
    const std::string now_at = apply(row.change, support, t / "Kept/com.example.foo");
    const std::size_t before = trashed_count();
    auto answer = uninstall_application(bundle, {support}, {listed}, places,
                                        [](const HeldItem& held) { return move_to_trash(held); });
    expect_outcome(row, support, now_at, before, answer, "Refusing to remove " + support + ": ");
    // The whole call is refused before anything moves: the application stays as well.
    EXPECT_EQ(fs::exists(bundle), !row.moves) << row.what;
  }
}

// A path sent alone still goes by its path, as the commands were given.
TEST(ListedIdentity, APathSentAloneMovesWhatIsThereAsBefore) {
  TempDir t;
  const std::string path = t.write("alone.bin");
  write_bytes(path, kListed);
  apply(Change::kFolder, path, t / "Kept/alone.bin");
  auto answer = delete_to_trash({path}, {ListedId{}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(fs::is_directory(testing::in_test_trash("alone.bin")));
}

// Where the file system numbers entries by their path a replacement gets the listed number: only
// the birth time tells it apart, and only when the listing saw one.
TEST(ListedIdentity, TheBirthTimeTellsAReplacementWithTheSameNumberApart) {
  const ListedId listed{.device = 7, .inode = 42, .kind = 'f', .has_birth = true, .birth_sec = 1700000000, .birth_nsec = 5};
  const EntryId same{7, 42, S_IFREG | 0644, true, 1700000000, 5};
  struct Case {
    const char* what;
    EntryId now;
    ListedId listed;
    bool is_it;
  } cases[] = {
      {"the same entry", same, listed, true},
      {"born later under the same number", {7, 42, S_IFREG | 0644, true, 1700000000, 6}, listed, false},
      {"no birth time now where one was listed", {7, 42, S_IFREG | 0644, false, 0, 0}, listed, false},
      {"a folder under the same number", {7, 42, S_IFDIR | 0755, true, 1700000000, 5}, listed, false},
      {"another number", {7, 43, S_IFREG | 0644, true, 1700000000, 5}, listed, false},
      {"another device", {8, 42, S_IFREG | 0644, true, 1700000000, 5}, listed, false},
      {"listed without a birth time", {7, 42, S_IFREG | 0644, true, 1, 1}, ListedId{7, 42, 'f'}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_listed_entry(c.now, c.listed), c.is_it) << c.what;
}

TEST(ListedIdentity, TheTextReadsBackExactlyAndNothingElseDoes) {
  const ListedId full{.device = 2049, .inode = 18446744073709551615u, .kind = 'd', .has_birth = true,
                      .birth_sec = -5, .birth_nsec = 999999999};
  const ListedId bare{.device = 0, .inode = 12, .kind = 'l'};
  for (const auto& id : {full, bare}) {
    auto back = parse_identity(identity_text(id));
    ASSERT_TRUE(back) << identity_text(id);
    EXPECT_TRUE(*back == id) << identity_text(id);
  }
  for (const char* bad : {"", "1:2", "1:2:", "1:2:x", "1:2:ff", "01:2:f", "1:2:f:", "1:2:f:3", "1:2:f:3.", "1:2:f:3.1000000000",
                          "1:2:f:-0.1", "-1:2:f", "1:18446744073709551616:f", "1:2:f:9223372036854775808.0", " 1:2:f",
                          "1:2:f:1.2:3", "1:+2:f"}) {
    EXPECT_FALSE(parse_identity(bad)) << bad;
  }
}

// The optional argument beside the paths: absent or null leaves every path alone; anything not
// as long as the paths, or not identities, rejects the call before anything moves.
TEST(ListedIdentity, TheIdentitiesArgumentIsOptionalAndStrict) {
  auto read = [](Json args, std::size_t count) { return listed_ids(Args("delete_to_trash", std::move(args)), "identities", count); };
  EXPECT_TRUE(read(Json{{"paths", Json::array({"/a"})}}, 1).empty());
  EXPECT_TRUE(read(Json{{"paths", Json::array({"/a"})}, {"identities", nullptr}}, 1).empty());
  auto some = read(Json{{"identities", Json::array({nullptr, "1:2:f"})}}, 2);
  ASSERT_EQ(some.size(), 2u);
  EXPECT_FALSE(some[0].known());
  EXPECT_EQ(some[1].inode, 2u);
  struct Bad {
    Json value;
    const char* says;
  } bad[] = {
      {Json::array({"1:2:f"}), "invalid length 1, expected 2"},
      {Json("1:2:f"), "invalid type: string \"1:2:f\", expected a sequence"},
      {Json::array({"1:2:f", 3}), "invalid type: integer `3`, expected a string or null"},
      {Json::array({"1:2:f", "/a"}), "expected an item identity"},
  };
  for (const auto& b : bad) {
    try {
      read(Json{{"identities", b.value}}, 2);
      ADD_FAILURE() << b.says;
    } catch (const ArgError& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("invalid args `identities` for command `delete_to_trash`"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zelvo
