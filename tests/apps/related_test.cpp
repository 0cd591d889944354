// The support files found for an application in a fixture home and fixture system Library.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "apps/related.hpp"
#include "disk/tree.hpp"
#include "plist_fixture.hpp"
#include "support/child_output.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Lays out a fixture with its own Applications, Library and home folders and points places at
// them, so each lookup sees only what the test writes.
struct Home {
  testing::TempDir t;
  AppPlaces places;
  Home() {
    places.applications = t.mkdir("Applications");
    places.library = t.mkdir("Library");
    places.home = t.mkdir("home");
  }
  // Writes bytes copies of 'x' at rel below the fixture and returns what t.write returns; the byte
  // counts are chosen so the expected lists fall into a known size order.
  std::string file(const std::string& rel, std::size_t bytes) { return t.write(rel, std::string(bytes, 'x')); }
};

// Builds the keys a lookup starts from: the bundle identifier first, then the name.
BundleKeys app(std::string bundle_id, std::string name) { return {std::move(bundle_id), std::move(name)}; }

using Expected = std::vector<std::pair<std::string, std::string>>;  // path below the fixture, kind

// Checks the found items against want in order once the fixture prefix and its slash are cut from
// each path. It also checks that each item's size and file_count agree with a fresh dir_totals of
// its path, that every item is removable, and that the list runs largest first, with equal sizes
// in ascending path order.
void expect_items(const Home& h, const std::vector<RelatedItem>& got, const Expected& want) {
  std::vector<std::pair<std::string, std::string>> rel;
  for (const auto& item : got) {
    // An ASSERT here ends only this helper, so a path outside the fixture skips the remaining
    // checks of this call, not the whole test.
    ASSERT_TRUE(item.path.starts_with(h.t.path() + "/")) << item.path;
    rel.push_back({item.path.substr(h.t.path().size() + 1), item.kind});
    EXPECT_EQ(item.size, dir_totals(item.path).size) << item.path;
    EXPECT_EQ(item.file_count, dir_totals(item.path).file_count) << item.path;
    EXPECT_TRUE(item.removable) << item.path;
  }
  EXPECT_EQ(rel, want);
  for (std::size_t i = 1; i < got.size(); ++i) {
    EXPECT_GE(got[i - 1].size, got[i].size) << "largest first";
    if (got[i - 1].size == got[i].size) {
      EXPECT_LT(got[i - 1].path, got[i].path) << "ties in path order";
    }
  }
}

// The expected order follows the sizes dir_totals reports, not the bytes written. Logs/App, with
// 2500 bytes, comes after a 1000-byte launch agent, so those small files must report equal sizes
// and fall back to path order. The dangling agent link holds nothing and comes last. The
// neighbours com.apple.notes and com.apps, the upper-case agent and group.com.apple.notes never
// appear.
TEST(FindRelated, OneHomeWithNeighboursThatShareAPrefix) {
  Home h;
  // com.app and its near neighbours com.apple.* and com.apps.
  h.file("home/Library/Caches/com.app/c", 40000);
  h.file("home/Library/Caches/com.apple.notes/c", 90000);
  h.file("home/Library/Preferences/com.app.plist", 1000);
  h.file("home/Library/Preferences/com.apple.notes.plist", 1000);
  h.file("home/Library/LaunchAgents/com.app.helper.plist", 1000);
  h.file("home/Library/LaunchAgents/com.apple.notes.agent.plist", 1000);
  h.file("home/Library/LaunchAgents/com.apps.agent.plist", 1000);
  h.file("home/Library/LaunchAgents/COM.APP.UPPER.plist", 1000);
  h.file("home/Library/Group Containers/ABCDE12345.com.app/g", 12000);
  h.file("home/Library/Group Containers/group.com.apple.notes/g", 12000);
  h.file("home/Library/Preferences/ByHost/com.app.0123-4567.plist", 3000);
  h.file("Library/LaunchDaemons/com.app.daemon.plist", 2000);
  h.file("Library/PrivilegedHelperTools/com.app.helper", 5000);
  h.file("Library/Application Support/App/s", 7000);  // by name, system
  h.file("home/Library/Application Support/App/a", 25000);
  h.file("home/Library/Logs/App", 2500);
  // This dangling launch agent link is listed, as the last entry; the dangling Containers link
  // made next is not listed.
  ASSERT_EQ(::symlink("/nowhere", (h.t / "home/Library/LaunchAgents/com.app.dangling.plist").c_str()), 0);
  // If Containers does not exist yet, the first symlink fails, so the folder is made and the link
  // is tried again; the comma operator keeps both steps inside one assertion.
  ASSERT_EQ(::symlink("/nowhere", (h.t / "home/Library/Containers/com.app").c_str()) == 0 ||
                (fs::create_directories(h.t / "home/Library/Containers"),
                 ::symlink("/nowhere", (h.t / "home/Library/Containers/com.app").c_str()) == 0),
            true);

  const auto got = find_related(app("com.app", "App"), h.places);
  const Expected want = {
      {"home/Library/Caches/com.app", "Caches"},
      {"home/Library/Application Support/App", "Application Support"},
      {"home/Library/Group Containers/ABCDE12345.com.app", "Group container"},
      {"Library/Application Support/App", "Application Support (system)"},
      {"Library/PrivilegedHelperTools/com.app.helper", "Helper tool (system)"},
      {"Library/LaunchDaemons/com.app.daemon.plist", "Launch daemon (system)"},
      {"home/Library/LaunchAgents/com.app.helper.plist", "Launch agent"},
      {"home/Library/Logs/App", "Logs"},
      {"home/Library/Preferences/ByHost/com.app.0123-4567.plist", "Preferences"},
      {"home/Library/Preferences/com.app.plist", "Preferences"},
      {"home/Library/LaunchAgents/com.app.dangling.plist", "Launch agent"},
  };
  expect_items(h, got, want);
}

// With com.Vendor.Tool, the nested lookups enter a vendor folder whatever its case and take the
// entry named for the identifier's last part or for the app name. So VENDOR/tool, vendor/TOOL and
// VENDOR/Tool Pro are found while VENDOR/other is not, ordered by 16000, 8000, 6000 and then 4000
// bytes.
TEST(FindRelated, NestedVendorFoldersAndWhichLookupsRun) {
  Home h;
  h.file("home/Library/Caches/VENDOR/tool/c", 8000);
  h.file("home/Library/Caches/VENDOR/Tool Pro/c", 4000);
  h.file("home/Library/Caches/VENDOR/other/c", 4000);
  h.file("home/Library/Application Support/vendor/TOOL/s", 16000);
  h.file("home/Library/Containers/com.Vendor.Tool/x", 6000);
  h.file("home/Library/Containers/com.example/x", 6000);
  h.file("home/Library/Caches/com.example/x", 6000);
  h.file("home/Library/Caches/a.b/x", 6000);
  h.file("home/Library/Containers/a.b/x", 6000);

  expect_items(h, find_related(app("com.Vendor.Tool", "Tool Pro"), h.places),
               {{"home/Library/Application Support/vendor/TOOL", "Application Support"},
                {"home/Library/Caches/VENDOR/tool", "Caches"},
                {"home/Library/Containers/com.Vendor.Tool", "Container"},
                {"home/Library/Caches/VENDOR/Tool Pro", "Caches"}});
  // Two parts: no nested lookups; a short identifier or one without a dot: only the exact six.
  expect_items(h, find_related(app("com.example", "Example"), h.places),
               {{"home/Library/Caches/com.example", "Caches"}, {"home/Library/Containers/com.example", "Container"}});
  // a.b finds its Caches folder but not the Containers/a.b folder that the com.example lookups do
  // reach.
  expect_items(h, find_related(app("a.b", "a.b"), h.places), {{"home/Library/Caches/a.b", "Caches"}});
  // The same path found twice keeps the earlier lookup's kind, once.
  expect_items(h, find_related(app("com.example", "com.example"), h.places),
               {{"home/Library/Caches/com.example", "Caches"}, {"home/Library/Containers/com.example", "Container"}});
  // Every support item in this fixture lies below the home, so with the home unset nothing at all
  // is found.
  AppPlaces no_home = h.places;
  no_home.home.reset();
  EXPECT_TRUE(find_related(app("com.example", "Example"), no_home).empty());
}

TEST(FindRelated, KeysThatAreNotOneEntryNameAreNotUsed) {
  Home h;
  h.file("home/Library/Caches/x/c", 1000);
  h.file("home/Library/Documents/d", 1000);
  // Each key names the lookup folder itself or its parent, climbs out into home/Library/Documents,
  // is empty, or is absolute; used as both identifier and name, each must find nothing even though
  // Caches/x and Documents exist.
  for (const char* key : {".", "..", "x/..", "../Documents", "", "/etc"}) {
    EXPECT_TRUE(find_related(app(key, key), h.places).empty()) << key;
  }
  // Cut at its NUL, the identifier would read x, which exists in Caches; the embedded NUL must
  // still make the lookup find nothing.
  EXPECT_TRUE(find_related(app(std::string("x\0y", 3), std::string("x\0", 2)), h.places).empty());
}

TEST(FindRelated, WhatLiesInATrashIsShownButNotRemovable) {
  // A home restored into a mount's own Trash, and one folder of it that leads into such a Trash.
  testing::TempDir t;
  AppPlaces places;
  places.applications = t.mkdir("Applications");
  places.library = t.mkdir("Library");
  // The home itself lies inside a .Trash-1000/files folder, so the cache found under it keeps its
  // size but is marked not removable.
  places.home = t.mkdir("vol/.Trash-1000/files/home");
  t.write("vol/.Trash-1000/files/home/Library/Caches/com.app/c", std::string(5000, 'c'));
  auto in_trash = find_related(app("com.app", "App"), places);
  ASSERT_EQ(in_trash.size(), 1u);
  EXPECT_FALSE(in_trash[0].removable) << in_trash[0].path;
  EXPECT_GT(in_trash[0].size, 0u);

  places.home = t.mkdir("home");
  t.write("elsewhere/.Trash-1000/files/Logs/App/l", std::string(3000, 'l'));
  t.mkdir("home/Library");
  // Here only Logs leads into a Trash, through a symlink, so of the two items found just the
  // Caches one stays removable.
  ASSERT_EQ(::symlink((t / "elsewhere/.Trash-1000/files/Logs").c_str(), (t / "home/Library/Logs").c_str()), 0);
  t.write("home/Library/Caches/com.app/c", std::string(4000, 'c'));
  auto got = find_related(app("com.app", "App"), places);
  ASSERT_EQ(got.size(), 2u);
  for (const auto& item : got) EXPECT_EQ(item.removable, item.kind == "Caches") << item.path;
}

// Run without the right to read everything (as nobody, when the tests run as root), a support
// item holding a folder it cannot read says so, so the detail never offers its size as all it holds.
TEST(FindRelated, AnItemWithAFolderThatCannotBeReadSaysSo) {
  testing::TempDir t(testing::Reach::anyone);
  AppPlaces places;
  places.applications = t.mkdir("Applications");
  places.library = t.mkdir("Library");
  places.home = t.mkdir("home");
  t.write("home/Library/Caches/com.app/seen.bin", std::string(9000, 's'));
  t.write("home/Library/Caches/com.app/locked/hidden.bin", std::string(9000, 'h'));
  t.write("home/Library/Preferences/com.app.plist", "prefs");
  // As root every read would succeed, so the whole tree, and then its top, is handed to uid and
  // gid 65534; lchown changes the links themselves rather than their targets.
  const bool root_user = ::geteuid() == 0;
  if (root_user) {
    for (const auto& e : fs::recursive_directory_iterator(t.path())) (void)::lchown(e.path().c_str(), 65534, 65534);
    (void)::chown(t.path().c_str(), 65534, 65534);
  }
  ::chmod((t / "home/Library/Caches/com.app/locked").c_str(), 0);
  // The lookup runs in a child, which prints each item as its relative path followed by its
  // unreadable flag; _Exit ends the child without running exit handlers or destructors inherited
  // from the parent.
  const std::string got = testing::run_child([&] {
    std::string out;
    // When root, supplementary groups go first, then the group, then the user, because once setuid
    // succeeds the other two could no longer be changed; if any step fails, out stays empty and
    // the comparison below fails.
    if (!root_user || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)) {
      for (const auto& item : find_related(app("com.app", "App"), places)) {
        out += item.path.substr(t.path().size() + 1) + " " + std::to_string(item.unreadable) + "\n";
      }
    }
    (void)!::write(1, out.data(), out.size());
    std::_Exit(0);
  }).out;
  ::chmod((t / "home/Library/Caches/com.app/locked").c_str(), 0755);
  // The cache folder is flagged unreadable because of locked, and it comes first as the larger
  // item; the fully read plist is flagged 0.
  EXPECT_EQ(got, "home/Library/Caches/com.app 1\nhome/Library/Preferences/com.app.plist 0\n");
}

// A match must begin at the start or after a dot and end at the end or before a dot. So
// com.apple.x.com.app.y matches at its second com.app, while xcom.app and com.app-helper fail on
// the character just outside.
TEST(ContainsIdentifier, RespectsDotBoundaries) {
  EXPECT_TRUE(contains_identifier("com.app", "com.app"));
  EXPECT_TRUE(contains_identifier("com.app.plist", "com.app"));
  EXPECT_TRUE(contains_identifier("group.com.app", "com.app"));
  EXPECT_TRUE(contains_identifier("com.apple.x.com.app.y", "com.app"));
  EXPECT_FALSE(contains_identifier("com.apple.notes", "com.app"));
  EXPECT_FALSE(contains_identifier("xcom.app", "com.app"));
  EXPECT_FALSE(contains_identifier("com.app-helper", "com.app"));
}

TEST(ApplicationDetail, RecordAndErrors) {
  Home h;
  const std::string bundle = testing::make_bundle(
      h.t, "Applications/Ex.app", testing::xml_plist({testing::str("CFBundleIdentifier", "com.example"),
                                                      testing::str("CFBundleShortVersionString", "2.0")}), 3);
  h.file("home/Library/Caches/com.example/x", 6000);
  // The bundle's Info.plist gives only an identifier and a version, so the name checked below
  // comes from the bundle's folder name.
  auto d = application_detail(bundle, h.places);
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->app.name, "Ex");
  EXPECT_EQ(d->app.version, "2.0");
  EXPECT_FALSE(d->app.system);
  ASSERT_EQ(d->related.size(), 1u);
  // The total is the bundle's own size plus that of the one related item.
  EXPECT_EQ(d->total_size, d->app.size + d->related[0].size);
  const Json j = *d;
  // The JSON starts with the app object and its name, and each related entry carries six fields,
  // among them a string identity.
  EXPECT_EQ(j.dump().substr(0, 17), "{\"app\":{\"name\":\"E");
  EXPECT_EQ(j["related"][0].size(), 6u);
  EXPECT_TRUE(j["related"][0]["identity"].is_string());

  const std::string file = h.file("file.app", 10);
  ASSERT_EQ(::symlink(file.c_str(), (h.t / "link.app").c_str()), 0);
  // A missing path, a regular file named like a bundle, and a symlink to that file are each
  // refused with the same message naming the path as given.
  for (const std::string& bad : {h.t / "missing.app", file, h.t / "link.app"}) {
    auto e = application_detail(bad, h.places);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error(), "No application bundle at " + bad);
  }
  // Without a home, nothing related is found and the total is the bundle alone.
  AppPlaces none = h.places;
  none.home.reset();
  auto alone = application_detail(bundle, none);
  ASSERT_TRUE(alone);
  EXPECT_TRUE(alone->related.empty());
  EXPECT_EQ(alone->total_size, alone->app.size);
}

}  // namespace
}  // namespace zelvo
