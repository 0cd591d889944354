#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "commands/dispatch.hpp"
#include "disk/junk.hpp"
#include "disk/junk_walk.hpp"
#include "disk/delete_to_trash.hpp"
#include "platform/dev_caches.hpp"
#include "support/answers.hpp"
#include "support/child_output.hpp"
#include "support/junk_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/test_trash.hpp"
#include "support/walk_fixture.hpp"

namespace zelvo {
namespace {

using testing::cache_place;
using testing::kJunkUnit;
using testing::make_junk_home;
using testing::TempDir;
namespace fs = std::filesystem;

// The caches' places depend on these; the fixture wants the defaults.
struct PlainXdg {
  testing::ScopedEnv cache{"XDG_CACHE_HOME", nullptr};
  testing::ScopedEnv data{"XDG_DATA_HOME", nullptr};
};

struct ExpectedGroup {
  std::string kind;
  std::string note;
  bool refetch;
  std::vector<std::pair<std::string, std::uint64_t>> items;  // path, units
};

TEST(DeveloperJunk, FixtureHomeGivesOneReport) {
  PlainXdg xdg;
  TempDir t;
  const std::string home = make_junk_home(t);
  const auto c = [&](std::string_view kind, int nth = 0) { return cache_place(home, kind, nth); };
  const auto p = [&](std::string_view rel) { return join_path(home, rel); };
  // Ties: pip before Python bytecode and Yarn before Rust (caches open their groups first), npm
  // before Bun (table order); Yarn's equal items in table order.
  const std::vector<ExpectedGroup> expected = {
      {"node_modules", "Installed npm packages. Restored by npm/yarn/pnpm install.", true,
       {{p("code/app/node_modules"), 9}, {p("code/dirmarker/node_modules"), 2},
        {p("code/loose/node_modules/inner/node_modules"), 1}}},
      {"Playwright browsers", "Downloaded browser builds. Refetched by playwright install.", true,
       {{c("Playwright browsers"), 7}}},
      {"Go build cache", "Go's compile cache. Rebuilt on the next build.", false, {{c("Go build cache"), 6}}},
      {"pip cache", "pip's download cache. Refilled on the next install.", true, {{c("pip cache"), 5}}},
      {"Python bytecode", "Compiled Python. Regenerated on the next run.", false,
       {{p("code/case/Node_modules/__pycache__"), 4}, {p("code/d1/d2/d3/d4/__pycache__"), 1}}},
      {"Yarn cache", "Yarn's package cache. Refilled on the next install.", true,
       {{c("Yarn cache", 0), 2}, {c("Yarn cache", 1), 2}}},
      {"Rust build output", "Cargo build artifacts. Rebuilt by cargo build.", false, {{p("code/rust/target"), 4}}},
      {"npm cache", "npm's download cache. Refilled on the next install.", true, {{c("npm cache"), 3}}},
      {"Bun cache", "Bun's package cache. Refilled on the next install.", true, {{c("Bun cache"), 3}}},
      {"Python virtualenv", "Virtual environment. Restored by pip install.", true,
       {{p("code/py/venv"), 2}, {p("code/py/.venv"), 1}}},
      {"pnpm store", "pnpm's content store. Refilled on the next install.", true, {{c("pnpm store"), 1}}},
  };

  auto report = developer_junk(home, "");
  ASSERT_TRUE(report) << report.error();
  std::vector<std::string> kinds, want_kinds;
  for (const auto& g : report->groups) kinds.emplace_back(g.kind);
  for (const auto& g : expected) want_kinds.push_back(g.kind);
  ASSERT_EQ(kinds, want_kinds);

  std::uint64_t total = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const JunkGroup& g = report->groups[i];
    const ExpectedGroup& e = expected[i];
    EXPECT_EQ(g.note, e.note) << e.kind;
    EXPECT_EQ(g.refetch, e.refetch) << e.kind;
    std::vector<std::pair<std::string, std::uint64_t>> items;
    std::uint64_t group_total = 0;
    for (const JunkItem& item : g.items) {
      items.emplace_back(item.path, item.size / kJunkUnit);
      EXPECT_EQ(item.kind, g.kind);
      EXPECT_EQ(item.refetch, e.refetch);
      const auto found = testing::find_totals(item.path);
      EXPECT_EQ(item.size, found.bytes) << item.path;
      EXPECT_EQ(item.file_count, found.files) << item.path;
      group_total += item.size;
    }
    EXPECT_EQ(items, e.items) << e.kind;
    EXPECT_EQ(g.total, group_total) << e.kind;
    total += g.total;
  }
  EXPECT_EQ(report->total, total);
  EXPECT_EQ(report->total, 53 * kJunkUnit);
}

// Run without the right to read everything (as nobody, when the tests run as root), a developer
// item holding a folder it cannot read says so, so the page never offers its size as all it holds.
TEST(DeveloperJunk, AnItemWithAFolderThatCannotBeReadSaysSo) {
  TempDir t(testing::Reach::anyone);
  const std::string home = t.mkdir("home");
  t.write("home/code/app/package.json", "{}");
  t.write("home/code/app/node_modules/seen/index.js", std::string(70000, 's'));
  t.write("home/code/app/node_modules/locked/hidden.js", std::string(70000, 'h'));
  const bool root_user = ::geteuid() == 0;
  if (root_user) {
    for (const auto& e : fs::recursive_directory_iterator(t.path())) (void)::lchown(e.path().c_str(), 65534, 65534);
    (void)::chown(t.path().c_str(), 65534, 65534);
  }
  ::chmod((t / "home/code/app/node_modules/locked").c_str(), 0);
  const std::string got = testing::run_child([&] {
    std::string out;
    if (!root_user || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)) {
      auto report = developer_junk(home, home);
      if (report) {
        for (const auto& g : report->groups) {
          for (const auto& item : g.items) out += item.path + " " + std::to_string(item.unreadable) + "\n";
        }
      } else {
        out = report.error();
      }
    }
    (void)!::write(1, out.data(), out.size());
    std::_Exit(0);
  }).out;
  ::chmod((t / "home/code/app/node_modules/locked").c_str(), 0755);
  EXPECT_EQ(got, home + "/code/app/node_modules 1\n");
}

TEST(DeveloperJunk, WithoutAHomeThereIsNoReportWhateverTheRoot) {
  TempDir t;
  for (const std::string& root : {std::string(), t.path()}) {
    auto report = developer_junk(std::nullopt, root);
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error(), "No home directory");
  }
}

TEST(DeveloperJunk, RootsOtherThanTheHome) {
  PlainXdg xdg;
  TempDir t;
  const std::string home = make_junk_home(t);
  const auto kinds_of = [](const JunkReport& r) {
    std::set<std::string> kinds;
    for (const auto& g : r.groups) kinds.emplace(g.kind);
    return kinds;
  };
  const std::set<std::string> cache_kinds = {"Playwright browsers", "Go build cache", "pip cache", "Yarn cache",
                                             "npm cache", "Bun cache", "pnpm store"};
  // A missing root or a file: the caches alone.
  for (const std::string& root : {home + "/nowhere", home + "/code/app/package.json"}) {
    auto r = developer_junk(home, root);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(kinds_of(*r), cache_kinds) << root;
  }
  // A root named like a pattern is listed like any other; the project below it is found.
  auto r = developer_junk(home, home + "/code/app/node_modules");
  ASSERT_TRUE(r) << r.error();
  const auto g = std::find_if(r->groups.begin(), r->groups.end(), [](auto& g) { return g.kind == "node_modules"; });
  ASSERT_NE(g, r->groups.end());
  ASSERT_EQ(g->items.size(), 1u);
  EXPECT_EQ(g->items[0].path, home + "/code/app/node_modules/react/node_modules");
  // A root inside a cache: its finds are part of the cache's item, reported once.
  r = developer_junk(home, cache_place(home, "Bun cache") + "//");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(kinds_of(*r), cache_kinds);
  EXPECT_EQ(r->total, 29 * kJunkUnit);  // the caches alone, nothing twice
}

TEST(DeveloperJunk, CachesAreLookedForWhereTheXdgFoldersSay) {
  if (dev_cache_rows().data() != dev_caches::kLinux.data()) GTEST_SKIP() << "only Linux has XDG folders";
  TempDir t;
  const std::string home = t.mkdir("home");
  testing::sized_file(t.mkdir("elsewhere/cache/pip") + "/x", kJunkUnit);
  testing::sized_file(t.mkdir("home/.cache/pip") + "/x", 2 * kJunkUnit);  // the default place, not used now
  testing::ScopedEnv cache("XDG_CACHE_HOME", (t / "elsewhere/cache").c_str());
  testing::ScopedEnv data("XDG_DATA_HOME", nullptr);
  auto r = developer_junk(home, home + "/nowhere");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->groups.size(), 1u);
  ASSERT_EQ(r->groups[0].items.size(), 1u);
  EXPECT_EQ(r->groups[0].items[0].path, cache_place(home, "pip cache"));
  EXPECT_EQ(r->total, kJunkUnit);
}

// Nested finds, compared by components where they really lie, whichever table found them: only
// the outermost is listed, once, and nothing counts twice.
TEST(DeveloperJunk, NestedFindsAreListedOnceAsTheOutermost) {
  TempDir t;
  const std::string home = t.mkdir("home");
  auto project = [&](const std::string& rel, std::uint64_t units) {
    t.write("home/" + rel + "/package.json", "{}");
    testing::sized_file(t.mkdir("home/" + rel + "/node_modules/dep") + "/index.js", units * kJunkUnit);
  };
  // A cache inside a project's dependencies: the dependencies are the item.
  project("code/app", 2);
  testing::sized_file(t.mkdir("home/code/app/node_modules/.cache/pip") + "/x", kJunkUnit);
  testing::ScopedEnv cache("XDG_CACHE_HOME", (t / "home/code/app/node_modules/.cache").c_str());
  testing::ScopedEnv data("XDG_DATA_HOME", nullptr);
  // Beside the Go module cache, not in it: "mod-tools" only starts with "mod".
  testing::sized_file(t.mkdir("home/go/pkg/mod/cache") + "/m.zip", kJunkUnit);
  project("go/pkg/mod-tools/app", 3);
  // "modules" starts with "mod" too, and without a character between them.
  project("go/pkg/modules/lib", 1);

  const auto listed = [](const JunkReport& r) {
    std::vector<std::string> paths;
    for (const auto& g : r.groups) {
      for (const auto& i : g.items) paths.push_back(i.path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  };
  const std::vector<std::string> expected = {home + "/code/app/node_modules", home + "/go/pkg/mod",
                                             home + "/go/pkg/mod-tools/app/node_modules",
                                             home + "/go/pkg/modules/lib/node_modules"};
  fs::create_directory_symlink(home, t / "linked-home");
  // The same root spelled through ".." and through a link finds the same folders again.
  for (const std::string& root : {std::string(), home + "/code/..", t / "linked-home"}) {
    auto r = developer_junk(home, root);
    ASSERT_TRUE(r) << r.error();
    std::vector<std::string> got = listed(*r);
    for (auto& p : got) p = fs::weakly_canonical(p).string();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << root;
    EXPECT_EQ(r->total, (2 + 1 + 1 + 3 + 1) * kJunkUnit) << root;  // the pip cache once, inside the project
  }
}

TEST(DeveloperJunk, AFolderWhoseNameIsNotValidTextIsLeftOut) {
  PlainXdg xdg;
  TempDir t;
  const std::string home = t.mkdir("home");
  // Two projects whose paths read alike once the bad byte is replaced.
  for (const std::string dir : {"col\xFFx", "col\xEF\xBF\xBDx"}) {
    t.write("home/" + dir + "/package.json", "{}");
    testing::sized_file(t.mkdir("home/" + dir + "/node_modules/dep") + "/index.js", kJunkUnit);
  }
  auto r = developer_junk(home, "");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->groups.size(), 1u);
  ASSERT_EQ(r->groups[0].items.size(), 1u);
  EXPECT_EQ(r->groups[0].items[0].path, home + "/col\xEF\xBF\xBDx/node_modules");
  EXPECT_EQ(r->total, kJunkUnit);
}

TEST(FindProjects, ResultsComeInSequentialWalkOrder) {
  TempDir t;
  const std::string root = t.mkdir("r");
  for (const char* sub : {"a", "b", "c", "d"}) {
    for (const char* deeper : {"x", "y"}) t.mkdir(std::string("r/") + sub + "/" + deeper + "/__pycache__");
    t.mkdir(std::string("r/") + sub + "/__pycache__");
    t.mkdir(std::string("r/") + sub + "/.vs");
  }
  t.mkdir("r/.venv");
  std::vector<std::string> want;
  const auto walk = [&](auto&& self, const std::string& dir) -> void {
    std::vector<std::string> subs;
    for (const auto& name : testing::listing_order(dir)) {
      const std::string path = dir + "/" + name;
      if (name == "__pycache__" || name == ".vs" || name == ".venv") {
        want.push_back(path);
      } else {
        subs.push_back(path);
      }
    }
    for (const auto& s : subs) self(self, s);
  };
  walk(walk, root);
  std::vector<ProjectHit> hits;
  find_projects(root, kProjectDepth, hits);
  std::vector<std::string> got;
  for (const auto& h : hits) got.push_back(h.first);
  EXPECT_EQ(got, want);
}

// A project whose node_modules the walk finds, `units` of it.
void project_at(const TempDir& t, const std::string& rel, std::uint64_t units = 1) {
  t.write(rel + "/package.json", "{}");
  testing::sized_file(t.mkdir(rel + "/node_modules/dep") + "/index.js", units * kJunkUnit);
}

TEST(FindProjects, NeverEntersATrash) {
  TempDir t;
  const std::string root = t.mkdir("r");
  const std::string home_trash = t.mkdir("r/data/Trash");
  for (const char* in_trash : {"r/data/Trash/files/p", ".Trash-1000/files/p", ".Trashes/501/p", "deep/.Trash-0/files/p"}) {
    project_at(t, std::string(in_trash).starts_with("r/") ? in_trash : "r/" + std::string(in_trash));
  }
  // Named like Trashes, but none: a ".Trash-" without the number, another folder called Trash.
  for (const char* outside : {"r/keep/p", "r/.Trash-abc/p", "r/other/Trash/files/p"}) project_at(t, outside);

  std::vector<ProjectHit> hits;
  find_projects(root, kProjectDepth, hits, TrashRule(*canonical_path(home_trash)));
  std::set<std::string> got;
  for (const auto& h : hits) got.insert(h.first.substr(root.size() + 1));
  EXPECT_EQ(got, (std::set<std::string>{"keep/p/node_modules", ".Trash-abc/p/node_modules",
                                        "other/Trash/files/p/node_modules"}));
}

TEST(DeveloperJunk, NothingInATrashIsReportedSoEveryItemMoves) {
  PlainXdg xdg;
  TempDir t;
  const std::string home = t.mkdir("home");
  project_at(t, "home/code/app", 2);
  project_at(t, "home/vol/.Trash-1000/files/old", 3);
  // The user's own Trash, where the mover finds it (the tests' data folder lies outside the home).
  const std::string trash_files = testing::test_trash_folder() + "/files";
  fs::create_directories(trash_files + "/gone/node_modules/dep");
  std::ofstream(trash_files + "/gone/package.json") << "{}";
  testing::sized_file(trash_files + "/gone/node_modules/dep/index.js", kJunkUnit);

  // Walked from a root that lies in a Trash itself, where no folder on the way is one.
  for (const std::string& root : {home + "/vol/.Trash-1000/files", trash_files}) {
    auto r = developer_junk(home, root);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->groups.empty()) << root << ": " << Json(*r).dump();
  }
  auto r = developer_junk(home, "");
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> paths;
  for (const auto& g : r->groups) {
    for (const auto& i : g.items) paths.push_back(i.path);
  }
  EXPECT_EQ(paths, std::vector<std::string>{home + "/code/app/node_modules"});
  // A clean stops at its first refusal: with nothing in a Trash listed, all of it moves.
  auto moved = delete_to_trash(paths);
  EXPECT_TRUE(moved) << moved.error();
}

class JunkCommand : public testing::CommandTableTest {};

TEST_F(JunkCommand, AnswersTheReportForTheHomeAndChecksItsArgument) {
  PlainXdg xdg;
  TempDir t;
  const std::string home = make_junk_home(t);
  testing::ScopedEnv env("HOME", home.c_str());
  Answer a = call("scan_developer_junk", {{"root", ""}});
  ASSERT_TRUE(a.ok) << a.error;
  std::vector<std::string> keys;
  for (auto it = a.value.begin(); it != a.value.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"groups", "total", "elapsed_ms"}));
  EXPECT_EQ(a.value["total"], 53 * kJunkUnit);
  const Json& group = a.value["groups"][0];
  keys.clear();
  for (auto it = group.begin(); it != group.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"kind", "note", "refetch", "total", "items"}));
  keys.clear();
  for (auto it = group["items"][0].begin(); it != group["items"][0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "kind", "size", "file_count", "note", "refetch", "identity"}));

  a = call("scan_developer_junk");
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.error, "invalid args `root` for command `scan_developer_junk`: command scan_developer_junk missing required key root");
}

}  // namespace
}  // namespace zelvo
