// The removability rule and uninstalling against the tests' own Trash.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "apps/related.hpp"
#include "apps/removal.hpp"
#include "base/text.hpp"
#include "disk/tree.hpp"
#include "platform/removal/trash_mover.hpp"
#include "plist_fixture.hpp"
#include "support/seam_hook.hpp"
#include "support/test_trash.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Only home is set; every other field keeps its default, and the cases below rely on those
// defaults covering /Applications and /Library.
AppPlaces real_places(std::optional<std::string> home) {
  AppPlaces p;
  p.home = std::move(home);
  return p;
}

// A path is removable only when it lies strictly inside one of the roots. Refused are the root
// itself in any spelling, a sibling that merely shares a root's leading text, a relative path, any
// path with a .. part, anything under /System however it is spelled, and any path holding an
// embedded NUL.
TEST(IsRemovable, TheRule) {
  const AppPlaces with_home = real_places("/Users/ann");
  const struct {
    std::string path;
    bool removable;
  } cases[] = {
      {"/Applications/X.app", true},
      {"/Applications/Utilities/X.app", true},
      {"/Applications/./X.app", true},
      {"/Applications//X.app/", true},
      {"/Library/Preferences", true},
      {"/Library/Caches/com.x", true},
      {"/Users/ann/Library/Caches/com.x", true},
      {"/Users/ann/Applications/Y.app", true},
      {"/Applications", false},
      {"/Applications/", false},
      {"/Applications/.", false},
      {"/Applications//", false},
      {"/Library", false},
      {"/Users/ann/Library", false},
      {"/Users/ann/Library/", false},
      {"/Users/ann/Applications", false},
      {"/Users/ann", false},
      {"/Users/ann/Documents/report.txt", false},
      {"/ApplicationsOld/X.app", false},
      {"/LibraryX/a", false},
      {"Applications/X.app", false},
      {"./Applications/X.app", false},
      {"", false},
      {"/Library/../System/x", false},
      {"/Applications/X.app/..", false},
      {"/Library/Caches/..", false},
      {"/System/Applications/Calculator.app", false},
      {"/System/Library/CoreServices/Finder.app", false},
      {"/System", false},
      {"//System/Library/x", false},
      {"/./System/Library/x", false},
      {std::string("/Applications/X.app\0/../../etc", 28), false},
      {std::string("/Applications/X\0.app", 20), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_removable(c.path, with_home), c.removable) << c.path;
  }
  // Inside a root that the /System rule would catch, the /System rule wins.
  AppPlaces system_home = real_places("/System/Users/ann");
  for (const std::string path : {"/System/Users/ann/Library/Caches/x", "//System/Users/ann/Library/Caches/x",
                                 "/./System/Users/ann/Library/Caches/x"}) {
    EXPECT_FALSE(is_removable(path, system_home)) << path;
  }
  // Without a home, only the system's roots are left.
  const AppPlaces no_home = real_places(std::nullopt);
  EXPECT_TRUE(is_removable("/Library/Caches/x", no_home));
  // With no home, the home's paths fall outside every remaining root.
  EXPECT_FALSE(is_removable("/Users/ann/Library/Caches/x", no_home));
}

#if !defined(__APPLE__)

// symlink_status makes a dangling link count as present, so a link is seen as gone only when the
// link itself is gone.
bool exists(const std::string& p) { return fs::exists(fs::symlink_status(p)); }

// An application folder, a Library and a home inside `t`.
AppPlaces places_in(const testing::TempDir& t) {
  AppPlaces places;
  places.applications = t.mkdir("Applications");
  places.library = t.mkdir("Library");
  places.home = t.mkdir("home");
  return places;
}

// A home with Library, an application folder and a second one outside every root.
struct Fixture {
  testing::TempDir t;
  AppPlaces places;
  std::string app, cache, prefs, container, documents;
  // The System folders are only named, not created. The bundle carries identifier com.vendor.tool,
  // after which the support items below are named, and Documents holds a file that no uninstall
  // may touch.
  Fixture() {
    places.applications = t.mkdir("Applications");
    places.system_applications = t / "System/Applications";
    places.core_services = t / "System/Library/CoreServices";
    places.library = t.mkdir("Library");
    places.home = t.mkdir("home");
    const std::string info = testing::xml_plist({testing::str("CFBundleIdentifier", "com.vendor.tool"),
                                                 testing::str("CFBundleName", "Tool")});
    app = testing::make_bundle(t, "Applications/Tool.app", info, 5);
    // write returns the file's path, so cache is then set to the folder that holds it; container
    // is handled the same way.
    cache = t.write("home/Library/Caches/com.vendor.tool/blob", std::string(20000, 'c'));
    cache = t / "home/Library/Caches/com.vendor.tool";
    prefs = t.write("home/Library/Preferences/com.vendor.tool.plist", std::string(9000, 'p'));
    container = t.write("home/Library/Containers/com.vendor.tool/data", std::string(30000, 'd'));
    container = t / "home/Library/Containers/com.vendor.tool";
    documents = t.write("home/Documents/thesis.txt", "years of work");
  }
};

// Moves each item to the Trash for real, except the one whose held path equals the trash target
// worked out for bad, which gets an io refusal; an empty bad refuses nothing.
Removal<Done> fail_for(const HeldItem& item, const std::string& bad) {
  if (!bad.empty() && item.path() == *trash_target(bad)) return refusal(Refused::io, "refused by the test");
  return move_to_trash(item);
}

TEST(Uninstall, RefusalsMoveNothing) {
  Fixture f;
  const std::string outside = f.t.write("Elsewhere/Other.app/Contents/Info.plist", "");
  // Linked.app is a link to a bundle outside every root, and Docs inside Caches leads into
  // Documents.
  fs::create_symlink(f.t / "Elsewhere/Other.app", f.t / "Applications/Linked.app");
  fs::create_symlink(f.t / "home/Documents", f.t / "home/Library/Caches/Docs");
  // Three folders below Applications is deeper than the uninstall accepts, while two, as a later
  // test shows, is allowed.
  f.t.mkdir("Applications/A/B/C/Deep.app");
  f.t.mkdir("Applications/Outer.app/Contents/Inner.app");
  const struct {
    const char* what;
    std::string app;
    std::vector<std::string> related;
    std::string refused;
  } cases[] = {
      {"a Documents path among valid ones", f.app, {f.cache, f.documents, f.prefs}, f.documents},
      {"the home's Library itself", f.app, {f.cache, *f.places.home + "/Library"}, *f.places.home + "/Library"},
      {"the application folder itself", f.places.applications, {}, f.places.applications},
      {"a removable path the detail does not offer", f.app, {f.t.write("home/Library/Caches/other/x", "x")},
       f.t / "home/Library/Caches/other/x"},
      {"a parent that is a link out of the Library", f.app, {f.t / "home/Library/Caches/Docs/thesis.txt"},
       f.t / "home/Library/Caches/Docs/thesis.txt"},
      {"a bundle the inventory does not list: a link", f.t / "Applications/Linked.app", {}, f.t / "Applications/Linked.app"},
      {"a bundle too deep", f.t / "Applications/A/B/C/Deep.app", {}, f.t / "Applications/A/B/C/Deep.app"},
      {"a bundle inside a bundle", f.t / "Applications/Outer.app/Contents/Inner.app", {},
       f.t / "Applications/Outer.app/Contents/Inner.app"},
      {"a support folder given as the bundle", f.cache, {}, f.cache},
  };
  // Each case mixes at most one unacceptable path with valid ones. The whole call must be refused
  // naming that path, and the counting mover must never run, so a refusal moves nothing rather
  // than stopping part way.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int moves = 0;
    auto got = uninstall_application(c.app, c.related, f.places, [&](const HeldItem&) -> Removal<Done> {
      ++moves;
      return Done{};
    });
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "Refusing to remove " + c.refused + ": it is outside the application and library folders.");
    EXPECT_EQ(moves, 0);
  }
  // The Documents file survives every case.
  EXPECT_TRUE(exists(f.documents));
}

TEST(Uninstall, MovesTheBundleAndTheChosenItems) {
  const struct {
    const char* what;
    int failing;  // index among {app, cache, prefs, container}, or -1
    bool vanish_prefs;
  } cases[] = {
      {"all three", -1, false},
      {"the second of three fails", 2, false},
      {"a vanished target", -1, true},
      {"the bundle fails", 0, false},
  };
  // failing picks which of the four items fail_for refuses: 0 is the bundle and 2 the preferences.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    const std::vector<std::string> all = {f.app, f.cache, f.prefs, f.container};
    std::vector<std::uint64_t> sizes;
    // Sizes are taken before anything moves, since afterwards there is nothing left to measure.
    for (const auto& p : all) sizes.push_back(dir_totals(p).size);
    // A preferences file removed before the call is skipped and adds no bytes.
    if (c.vanish_prefs) fs::remove(f.prefs);
    const std::string bad = c.failing >= 0 ? all[c.failing] : "";
    auto got = uninstall_application(f.app, {f.cache, f.prefs, f.container}, f.places,
                                     [&](const HeldItem& item) { return fail_for(item, bad); });
    if (c.failing < 0) {
      ASSERT_TRUE(got) << got.error();
      // With everything moved, the freed count is the sum of the four sizes, less the preferences'
      // size when they vanished first.
      EXPECT_EQ(*got, sizes[0] + sizes[1] + (c.vanish_prefs ? 0 : sizes[2]) + sizes[3]);
      for (const auto& p : all) EXPECT_FALSE(exists(p)) << p;
    } else if (c.failing == 0) {
      // When the bundle itself fails, nothing else is moved, so the count is 0 and every support
      // item stays with the installed application.
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), "Freed 0 bytes, but these could not be removed:\n" + f.app + ": " +
                                 std::string(kTrashLeadIn) + "refused by the test");
      for (const auto& p : all) EXPECT_TRUE(exists(p)) << "an installed application keeps its files: " << p;
    } else {
      // When the preferences fail, the rest still move; the count covers only the bundle, cache
      // and container, and the failed path is listed after it.
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), "Freed " + std::to_string(sizes[0] + sizes[1] + sizes[3]) +
                                 " bytes, but these could not be removed:\n" + bad + ": " + std::string(kTrashLeadIn) +
                                 "refused by the test");
      EXPECT_TRUE(exists(bad));
      EXPECT_FALSE(exists(f.app));
      EXPECT_FALSE(exists(f.container));
    }
  }
  // The bundle moved in the successful cases ends up in the tests' own Trash under its folder
  // name.
  EXPECT_TRUE(exists(testing::in_test_trash("Tool.app")));
}

TEST(Uninstall, ANulInAnIdentifierNeverReachesAFolderAbove) {
  // "." as identifier would name the Containers folder itself; as a key it is never used.
  testing::TempDir t;
  const AppPlaces places = places_in(t);
  // The identifier . and the name .., as folder names, would point at a lookup folder or above it;
  // Caches/. sent back as a related item is refused, so keep/x and the bundle both stay.
  const std::string app = testing::make_bundle(t, "Applications/Dot.app", "{ CFBundleIdentifier = \".\"; CFBundleName = \"..\"; }");
  t.write("home/Library/Caches/keep/x", "x");
  auto got = uninstall_application(app, {t / "home/Library/Caches/."}, places,
                                   [](const HeldItem& item) { return move_to_trash(item); });
  ASSERT_FALSE(got);
  EXPECT_TRUE(exists(t / "home/Library/Caches/keep/x"));
  EXPECT_TRUE(exists(app));
}


TEST(Uninstall, TheDetailOffersOnlyWhatTheUninstallMoves) {
  // Each shape, as the detail marks it and as the uninstall then treats it.
  Fixture f;
  // Logs leads out of the Library: its items look inside by text but are not.
  f.t.write("outside/Logs/com.vendor.tool/log.txt", std::string(5000, 'l'));
  fs::create_directories(f.t / "home/Library");
  // Logs in the home Library is a link to a folder outside, so paths under it read as inside the
  // Library but are not.
  fs::create_directory_symlink(f.t / "outside/Logs", f.t / "home/Library/Logs");
  // A support file whose name is not valid text: the page would send back another name.
  const std::string odd = f.t.write("home/Library/LaunchAgents/com.vendor.tool.\xFF.plist", "agent");
  const std::string good = f.t.write("home/Library/LaunchAgents/com.vendor.tool.helper.plist", "agent");

  auto detail = application_detail(f.app, f.places);
  ASSERT_TRUE(detail) << detail.error();
  std::map<std::string, bool> offered;
  // Maps each offered path to whether the detail marks it removable; both odd items must be listed
  // and yet not removable.
  for (const auto& r : detail->related) offered[r.path] = r.removable;
  const std::string logs = f.t / "home/Library/Logs/com.vendor.tool";
  const std::string odd_text = lossy_utf8(odd);
  ASSERT_TRUE(offered.count(logs));
  ASSERT_TRUE(offered.count(odd_text));
  EXPECT_FALSE(offered[logs]);
  EXPECT_FALSE(offered[odd_text]);
  EXPECT_TRUE(offered[good]);
  EXPECT_TRUE(offered[f.cache]);

  int moves = 0;
  // Sending the Logs item back anyway is refused before any move, and the file behind the link
  // stays.
  auto got = uninstall_application(f.app, {f.cache, logs}, f.places, [&](const HeldItem&) -> Removal<Done> {
    ++moves;
    return Done{};
  });
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "Refusing to remove " + logs + ": it is outside the application and library folders.");
  EXPECT_EQ(moves, 0);
  EXPECT_TRUE(exists(f.t / "outside/Logs/com.vendor.tool/log.txt"));

  // Everything the detail does offer goes; the name that is not valid text, sent back anyway,
  // names nothing on disk, so nothing of it moves or counts.
  std::vector<std::string> chosen;
  // The expected count is the bundle's size plus each removable item's size as the detail measured
  // it; the lossy name adds nothing.
  std::uint64_t expected = dir_totals(f.app).size;
  for (const auto& r : detail->related) {
    if (!r.removable) continue;
    chosen.push_back(r.path);
    expected += r.size;
  }
  chosen.push_back(odd_text);
  auto all = uninstall_application(f.app, chosen, f.places, [](const HeldItem& item) { return move_to_trash(item); });
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(*all, expected);
  // Afterwards an item is present exactly when the detail marked it not removable; the lossy text
  // is skipped because it never named a file.
  for (const auto& r : detail->related) {
    if (r.path != odd_text) {
      EXPECT_EQ(exists(r.path), !r.removable) << r.path;
    }
  }
  EXPECT_TRUE(exists(odd));
}

TEST(Uninstall, ABundleThatIsNoLongerThereMovesNothing) {
  Fixture f;
  // Not valid text: the page holds its name with U+FFFD, which names nothing on disk.
  const std::string odd = testing::make_bundle(f.t, "Applications/Bad\xFF.app", "", 3);
  // The lossy spelling of a real bundle and a bundle that was never made both name no folder on
  // disk. Either one gets the no-longer-there message before any move, so the cache stays as well.
  for (const std::string& app : {lossy_utf8(odd), f.t / "Applications/Gone.app"}) {
    int moves = 0;
    auto got = uninstall_application(app, {f.cache}, f.places, [&](const HeldItem&) -> Removal<Done> {
      ++moves;
      return Done{};
    });
    ASSERT_FALSE(got) << app;
    EXPECT_EQ(got.error(), "Nothing was removed: " + app + " is no longer there.");
    EXPECT_EQ(moves, 0);
  }
  EXPECT_TRUE(exists(f.cache));
  EXPECT_TRUE(exists(odd));
}

TEST(Uninstall, ABundleTwoFoldersDownIsUninstalled) {
  Fixture f;
  // Vendor/Suite/Two.app sits two folders below Applications, within the depth the uninstall
  // allows.
  const std::string two = testing::make_bundle(f.t, "Applications/Vendor/Suite/Two.app", "", 4);
  const std::uint64_t size = dir_totals(two).size;
  auto got = uninstall_application(two, {}, f.places, [](const HeldItem& item) { return move_to_trash(item); });
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, size);
  EXPECT_FALSE(exists(two));
  EXPECT_TRUE(exists(testing::in_test_trash("Two.app")));
}

TEST(Uninstall, AFolderSwappedWhileTheBundleIsMeasuredIsNotFollowed) {
  Fixture f;
  const std::string app = testing::make_bundle(f.t, "Applications/Vendor/Tool.app", "", 4);
  // What the swap would point the move at: a folder of the same shape among the user's documents.
  const std::string decoy = f.t.write("home/Documents/Vendor/Tool.app/thesis.txt", "years of work");
  // The mover first renames Vendor aside and puts a link to Documents/Vendor in its place, so the
  // path now leads to the decoy. The move notices that the item it holds has moved and refuses,
  // leaving both folders and the Trash as they were.
  auto got = uninstall_application(app, {}, f.places, [&](const HeldItem& item) {
    fs::rename(f.t / "Applications/Vendor", f.t / "Applications/Vendor.old");
    fs::create_directory_symlink(f.t / "home/Documents/Vendor", f.t / "Applications/Vendor");
    return move_to_trash(item);
  });
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "Freed 0 bytes, but these could not be removed:\n" + app +
                             ": Could not move to the Trash: the item moved since it was checked");
  EXPECT_TRUE(exists(decoy));
  EXPECT_TRUE(exists(f.t / "Applications/Vendor.old/Tool.app"));
  EXPECT_FALSE(exists(testing::in_test_trash("Tool.app")));
}

// The detail shows a name and an identifier cut to a readable length, but finds and the
// uninstall accepts support files by the whole ones: here only the identifier's last part, past
// the cut, names the folder.
TEST(Uninstall, ShownTextsAreCutButTheLookupsUseTheWholeOnes) {
  testing::TempDir t;
  const AppPlaces places = places_in(t);
  // The identifier runs past the shown length, and only its last part, tool, which comes after the
  // cut, names home/Library/Caches/vendor/tool.
  const std::string id = "com.vendor." + std::string(300, 'x') + ".tool";
  const std::string name(3000000, 'N');
  const std::string app = testing::make_bundle(
      t, "Applications/Long.app",
      testing::xml_plist({testing::str("CFBundleIdentifier", id), testing::str("CFBundleName", name)}), 1);
  const std::string tool = t.mkdir("home/Library/Caches/vendor/tool");
  t.write("home/Library/Caches/vendor/tool/data", std::string(4000, 'd'));

  auto detail = application_detail(app, places);
  ASSERT_TRUE(detail) << detail.error();
  EXPECT_EQ(detail->app.name, readable_text(name));
  EXPECT_EQ(detail->app.bundle_id, readable_text(id));
  // The shown identifier is exactly kShownTextChars - 1 + 3 bytes long, far shorter than the whole
  // one, yet the folder found below still comes from the whole identifier.
  EXPECT_EQ(detail->app.bundle_id.size(), kShownTextChars - 1 + 3);
  ASSERT_EQ(detail->related.size(), 1u);
  EXPECT_EQ(detail->related[0].path, tool);

  // The uninstall accepts that folder too, so it checks what is sent back against the whole
  // identifier rather than the shown one.
  auto got = uninstall_application(app, {tool}, places, [](const HeldItem& item) { return move_to_trash(item); });
  ASSERT_TRUE(got) << got.error();
  EXPECT_FALSE(exists(tool));
  EXPECT_FALSE(exists(app));
}

TEST(Uninstall, NestedLookupsNeedThreePartsSoAnotherVendorIsNeverOffered) {
  testing::TempDir t;
  const AppPlaces places = places_in(t);
  const std::string app = testing::make_bundle(
      t, "Applications/Example.app",
      testing::xml_plist({testing::str("CFBundleIdentifier", "com.example"), testing::str("CFBundleName", "Tool")}), 2);
  // With only two parts, no nested lookup runs, so Caches/example/Example, named like the app, is
  // neither offered by the detail nor accepted by the uninstall.
  const std::string other = t.write("home/Library/Caches/example/Example/data", "another vendor's");
  auto detail = application_detail(app, places);
  ASSERT_TRUE(detail) << detail.error();
  for (const auto& r : detail->related) EXPECT_EQ(r.path.find("/example/"), std::string::npos) << r.path;
  auto got = uninstall_application(app, {t / "home/Library/Caches/example/Example"}, places,
                                   [](const HeldItem& item) { return move_to_trash(item); });
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().starts_with("Refusing to remove ")) << got.error();
  EXPECT_TRUE(exists(other));
  EXPECT_TRUE(exists(app));
}

// What another program does between the uninstall's checks and its moves, and what then moves.
TEST(Uninstall, ChangesBetweenTheChecksAndTheMovesAreSaid) {
  using At = testing::SeamHook::At;
  // Each case gives a change made between the checks and the moves, the expected answer, and the
  // paths that must still exist afterwards.
  const struct {
    const char* what;
    std::function<void(const Fixture&)> change;
    std::function<std::string(const Fixture&, std::uint64_t)> answer;  // "" for success; given the bundle's and prefs' bytes
    std::function<std::vector<std::string>(const Fixture&)> stay;
  } cases[] = {
      {"a look-alike put where a support folder was",
       [](const Fixture& f) {
         // A look-alike folder in Documents is reached through a link put where Caches was; the
         // move sees a different item and leaves the look-alike alone.
         f.t.write("home/Documents/Caches/com.vendor.tool/thesis.txt", "years of work");
         fs::rename(f.t / "home/Library/Caches", f.t / "home/Library/Caches.old");
         fs::create_directory_symlink(f.t / "home/Documents/Caches", f.t / "home/Library/Caches");
       },
       [](const Fixture& f, std::uint64_t freed) {
         return "Freed " + std::to_string(freed) + " bytes, but these could not be removed:\n" + f.cache +
                ": Could not move to the Trash: the item changed since it was checked";
       },
       [](const Fixture& f) { return std::vector<std::string>{f.t / "home/Documents/Caches/com.vendor.tool/thesis.txt"}; }},
      {"a folder on the way is no longer a folder",
       [](const Fixture& f) {
         fs::rename(f.t / "home/Library/Caches", f.t / "home/Library/Caches.old");
         // Caches becomes a regular file, so the folder on the way to the item is gone and the
         // item stays in Caches.old.
         std::ofstream(f.t / "home/Library/Caches") << "a file now";
       },
       [](const Fixture& f, std::uint64_t freed) {
         return "Freed " + std::to_string(freed) + " bytes, but these could not be removed:\n" + f.cache +
                ": Could not move to the Trash: the folder that holds the item changed while it was reached";
       },
       [](const Fixture& f) { return std::vector<std::string>{f.t / "home/Library/Caches.old/com.vendor.tool"}; }},
      {"another folder put in the checked folder's place under the same path",
       [](const Fixture& f) {
         // A new folder of the same name takes the checked one's place; neither of the two is
         // moved.
         fs::rename(f.cache, f.t / "home/Library/Caches/com.vendor.tool.old");
         f.t.write("home/Library/Caches/com.vendor.tool/notes.txt", "another folder's");
       },
       [](const Fixture& f, std::uint64_t freed) {
         return "Freed " + std::to_string(freed) + " bytes, but these could not be removed:\n" + f.cache +
                ": Could not move to the Trash: the item changed since it was checked";
       },
       [](const Fixture& f) {
         return std::vector<std::string>{f.t / "home/Library/Caches/com.vendor.tool/notes.txt",
                                         f.t / "home/Library/Caches/com.vendor.tool.old/blob"};
       }},
      {"a folder on the way became a link that loops: said, not skipped",
       [](const Fixture& f) {
         fs::rename(f.t / "home/Library/Caches", f.t / "home/Library/Caches.old");
         // Caches becomes a link to itself; resolving it fails with the loop error, which is
         // reported rather than taken for a vanished item.
         fs::create_directory_symlink(f.t / "home/Library/Caches", f.t / "home/Library/Caches");
       },
       [](const Fixture& f, std::uint64_t freed) {
         return "Freed " + std::to_string(freed) + " bytes, but these could not be removed:\n" + f.cache +
                ": Could not move to the Trash: the folder that holds the item cannot be resolved: Too many levels "
                "of symbolic links (os error 40)";
       },
       [](const Fixture& f) { return std::vector<std::string>{f.t / "home/Library/Caches.old/com.vendor.tool/blob"}; }},
      {"the bundle vanished: its support files stay",
       [](const Fixture& f) { fs::rename(f.app, f.t / "Applications/Tool.app.gone"); },
       [](const Fixture& f, std::uint64_t) {
         // With the bundle gone, its move fails first, nothing is freed, and the support files it
         // was to take stay.
         return "Freed 0 bytes, but these could not be removed:\n" + f.app +
                ": Could not move to the Trash: the item does not exist";
       },
       [](const Fixture& f) { return std::vector<std::string>{f.cache, f.prefs}; }},
      {"a support item vanished: skipped", [](const Fixture& f) { fs::remove_all(f.cache); },
       [](const Fixture&, std::uint64_t) { return std::string(); },
       [](const Fixture&) { return std::vector<std::string>{}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    // The first four cases fail only the cache, so what they free is the bundle plus the
    // preferences.
    const std::uint64_t freed = dir_totals(f.app).size + dir_totals(f.prefs).size;
    // The hook runs the case's change only when the uninstall reaches kUninstallMoves, after every
    // check has passed and before the first move.
    testing::SeamHook hook([&](At at, std::string_view) {
      if (at == At::kUninstallMoves) c.change(f);
    });
    auto got = uninstall_application(f.app, {f.cache, f.prefs}, f.places,
                                     [](const HeldItem& item) { return move_to_trash(item); });
    // An empty answer means success: a support item that vanished before its move is skipped
    // without an error.
    const std::string expected = c.answer(f, freed);
    if (expected.empty()) {
      EXPECT_TRUE(got) << got.error();
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), expected);
    }
    for (const auto& p : c.stay(f)) EXPECT_TRUE(exists(p)) << p;
  }
}

TEST(Uninstall, TheOfferRuleComesFirstForADanglingLink) {
  Fixture f;
  // Not among what the detail offers: exact lookups count no dangling link.
  fs::create_symlink(f.t / "nowhere", f.t / "home/Library/Caches/com.vendor.tool.old");
  const std::string dangling = f.t / "home/Library/Caches/com.vendor.tool.old";
  int moves = 0;
  auto got = uninstall_application(f.app, {dangling}, f.places, [&](const HeldItem&) -> Removal<Done> {
    ++moves;
    return Done{};
  });
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "Refusing to remove " + dangling + ": it is outside the application and library folders.");
  EXPECT_EQ(moves, 0);
}

#endif

}  // namespace
}  // namespace zelvo
