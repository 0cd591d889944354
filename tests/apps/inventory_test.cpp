// The inventory over fixture application folders.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "apps/inventory.hpp"
#include "disk/tree.hpp"
#include "plist_fixture.hpp"
#include "support/answers.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Builds three roots under a temp folder (the CoreServices root is left missing) and checks which
// entries the walk reports, their order, the fields each one carries and the JSON key order.
TEST(ListApplications, WhatTheWalkFindsAndHowItIsOrdered) {
  testing::TempDir t;
  AppPlaces places;
  places.applications = t.mkdir("Applications");
  places.system_applications = t.mkdir("System/Applications");
  places.core_services = t / "System/Library/CoreServices";  // missing: contributes nothing
  places.home = t.mkdir("home");
  const std::string info = testing::text_plist({testing::str("CFBundleName", "Named")});
  testing::make_bundle(t, "Applications/Big.app", info, 40);
  testing::make_bundle(t, "Applications/Suite/Tools/Tool.app", "", 2);
  testing::make_bundle(t, "Applications/Suite/Tools/More/Deep.app", "", 2);
  testing::make_bundle(t, "Applications/Big.app/Contents/Helpers/Inner.app", "", 2);
  testing::make_bundle(t, "Applications/Preview.APP/Sub.app", "", 1);
  testing::make_bundle(t, "Applications/b.app", "", 1);
  testing::make_bundle(t, "Applications/a-b.app", "", 1);
  // A plain 5000-byte file named like a bundle is expected in the list, named "notes" and counted
  // as one file.
  t.write("Applications/notes.app", std::string(5000, 'n'));
  t.write("Applications/.app", "");
  // The symlink to Big.app is not in the expected list, so the walk must not report the bundle a
  // second time through it.
  fs::create_symlink(t / "Applications/Big.app", t / "Applications/Mail.app");
  testing::make_bundle(t, "System/Applications/Calc.app", "", 3);
  testing::make_bundle(t, "home/Applications/Mine.app", "", 4);

  const auto apps = list_applications(places);
  std::vector<std::string> paths;
  // Strips the temp root and its separator, so "/tmp/x/Applications/Big.app" becomes
  // "Applications/Big.app".
  for (const auto& a : apps) paths.push_back(a.path.substr(t.path().size() + 1));
  // Only the set matters here: both lists are sorted before comparing, and the order is checked
  // separately by size and path_less. Deep.app, Inner.app, ".app", Mail.app and Preview.APP itself
  // are expected to be left out.
  const std::vector<std::string> want = {
      "Applications/Big.app", "Applications/notes.app", "home/Applications/Mine.app", "System/Applications/Calc.app",
      "Applications/Suite/Tools/Tool.app", "Applications/Preview.APP/Sub.app", "Applications/a-b.app",
      "Applications/b.app"};
  ASSERT_EQ(paths.size(), want.size());
  // Sizes decide first; then the path order, component by component.
  EXPECT_TRUE(std::is_sorted(apps.begin(), apps.end(), [](const AppInfo& a, const AppInfo& b) { return a.size > b.size; }));
  std::vector<std::string> sorted_want = want, sorted_got = paths;
  std::sort(sorted_want.begin(), sorted_want.end());
  std::sort(sorted_got.begin(), sorted_got.end());
  EXPECT_EQ(sorted_got, sorted_want);
  // Equal sizes must fall back to path_less. The one-file bundles Sub.app, a-b.app and b.app all
  // tie, so they test this.
  for (std::size_t i = 1; i < apps.size(); ++i) {
    if (apps[i - 1].size == apps[i].size) {
      EXPECT_TRUE(path_less(apps[i - 1].path, apps[i].path)) << apps[i].path;
    }
  }
  for (const auto& a : apps) {
    // The reported size must equal dir_totals of the same path, which holds for the plain file
    // too.
    EXPECT_EQ(a.size, dir_totals(a.path).size);
    // Under the temp root, only Calc.app's path contains "/System/", so it alone is expected to be
    // flagged as system.
    EXPECT_EQ(a.system, a.path.find("/System/") != std::string::npos) << a.path;
    if (a.path.ends_with("Big.app")) {
      EXPECT_EQ(a.name, "Named");
    }
    if (a.path.ends_with("notes.app")) {
      EXPECT_EQ(a.name, "notes");
      EXPECT_EQ(a.file_count, 1u);
    }
    EXPECT_TRUE(a.modified);
  }
  // Converts the largest entry to Json and checks the exact key order, so reordering the
  // serializer's members breaks this.
  const Json j = apps.front();
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "bundle_id", "version", "size", "file_count", "system",
                                            "modified"}));
}

TEST(ListApplications, ARootReachedTwiceListsEachBundleOnceFromTheEarlierRoot) {
  testing::TempDir t;
  AppPlaces places;
  // The doubled slash spells home + "/Applications" differently, yet the one bundle must be listed
  // once.
  places.applications = t.path() + "//Applications";
  places.system_applications = t / "none";
  places.core_services = t / "none";
  places.home = t.path();  // its Applications is the first root
  testing::make_bundle(t, "Applications/One.app", "");
  const auto apps = list_applications(places);
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_FALSE(apps[0].system);

  // With every root missing and no home, the result must be empty rather than an error.
  places.applications = t / "none";
  places.home.reset();
  EXPECT_TRUE(list_applications(places).empty());
}

TEST(PathOrder, ComponentByComponent) {
  // A plain string compare would put "/a-b" first, since '-' sorts before '/'. Comparing whole
  // components puts "a" before "a-b".
  EXPECT_TRUE(path_less("/a/b", "/a-b"));
  EXPECT_TRUE(path_less("/a", "/a/b"));
  // Empty components are ignored, so these two paths compare equal and neither is less.
  EXPECT_FALSE(path_less("/a//b", "/a/b"));
  // same_path ignores repeated slashes, "." components and a trailing slash, but a relative path
  // never matches an absolute one.
  EXPECT_TRUE(same_path("/Applications//X.app", "/Applications/./X.app/"));
  EXPECT_FALSE(same_path("/a", "a"));
}

class AppsCommands : public testing::CommandTableTest {};

TEST_F(AppsCommands, ArgumentsAndErrorsThroughTheTable) {
  // Unknown argument keys are ignored rather than rejected.
  Answer list = call("list_applications", {{"ignored", true}});
  ASSERT_TRUE(list.ok) << list.error;
  EXPECT_TRUE(list.value.is_array());

  Answer missing = call("application_detail");
  EXPECT_EQ(missing.error,
            "invalid args `path` for command `application_detail`: command application_detail missing required key path");
  Answer none = call("application_detail", {{"path", "/nonexistent/X.app"}});
  EXPECT_EQ(none.error, "No application bundle at /nonexistent/X.app");

  Answer wrong = call("uninstall_application", {{"appPath", "/Applications/X.app"}, {"relatedPaths", "x"}});
  EXPECT_EQ(wrong.error, "invalid args `relatedPaths` for command `uninstall_application`: invalid type: string "
                         "\"x\", expected a sequence");
  // A path with no bundle yields no icon entry, not an error.
  Answer icons = call("application_icons", {{"paths", {"/nonexistent/A.app"}}});
  ASSERT_TRUE(icons.ok) << icons.error;
  EXPECT_EQ(icons.value, Json::object());
  // The explicit length 22 keeps the embedded NUL: 19 characters, the NUL, then "/x".
  Answer nul = call("application_icons", {{"paths", {std::string("/Applications/A.app\0/x", 22)}}});
  EXPECT_EQ(nul.error, "invalid args `paths` for command `application_icons`: path contains a NUL character");

  // A related path outside the application and library folders is refused with a message naming
  // it.
  Answer refused = call("uninstall_application",
                        {{"appPath", "/Applications/X.app"}, {"relatedPaths", {"/etc/passwd"}}});
  EXPECT_EQ(refused.error, "Refusing to remove /etc/passwd: it is outside the application and library folders.");
}

}  // namespace
}  // namespace zelvo
