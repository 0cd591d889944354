// The applications view through the real application, its inventory pointed at fixture
// application folders: the list with an icon converted from a bundle's .icns, one application's
// support files found in the fixture home and ticked, and an uninstall that moves exactly the
// ticked ones with the bundle into the fixture Trash after the scripted OK. Without fixture
// folders (this machine has no application folders) the list is empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "e2e/harness.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {
namespace {

namespace fs = std::filesystem;

// Screenshots and session output go under the build directory's e2e folder, which SetUp creates
// before each test.
const std::string kOut = std::string(ZELVO_BUILD_DIR) + "/e2e";

// Short page helpers kept on window.__a so later probes stay one-liners; side and stage pick the
// element that is not hidden, and each finder yields undefined when nothing matches. The script
// returns true so start can assert it ran.
constexpr const char* kHelpers = R"JS(
window.__a = {
  side: () => [...document.querySelectorAll('aside.sidebar')].find((a) => !a.hidden),
  stage: () => [...document.querySelectorAll('main.stage')].find((m) => !m.hidden),
  button: (root, text) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text),
  chip: (text) => [...document.querySelectorAll('.list-controls .chip')].find((b) => b.textContent === text),
  names: () => [...document.querySelectorAll('.app-list .pick-row-name')].map((e) => e.textContent),
  row: (name) => [...document.querySelectorAll('.app-list .pick-row')].find((r) => r.querySelector('.pick-row-name').textContent === name),
  related: () => [...document.querySelectorAll('.related-row')].map((r) => [
    r.querySelector('.related-kind').textContent, r.querySelector('.related-path').textContent, r.querySelector('input').checked]),
};
return true;
)JS";

// Values are pasted into the XML unescaped, so callers pass plain text; an empty version gives a
// row whose meta shows "-" (checked for Notes).
std::string info_plist(const std::string& id, const std::string& name, const std::string& version, bool icon) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      "<key>CFBundleIdentifier</key><string>" + id + "</string>\n"
      "<key>CFBundleName</key><string>" + name + "</string>\n"
      "<key>CFBundleShortVersionString</key><string>" + version + "</string>\n";
  // The icon key names AppIcon, matching the Resources/AppIcon.icns write_fixture_apps puts in
  // Paint; without it the page keeps a lettered fallback tile.
  if (icon) x += "<key>CFBundleIconFile</key><string>AppIcon</string>\n";
  return x + "</dict>\n</plist>\n";
}

// Read as binary so icon bytes are copied unchanged; a file that cannot be opened yields an empty
// string.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets a fresh temporary tree: a fixture home with a Trash, a fixture root for the
// application folders, and a dialog-answers file. The session exists only after start.
class AppsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(kOut);
    // Left empty until just before Uninstall, when the scripted answer is written into it.
    answers_ = t_.write("dialog-answers");
    home_ = t_.mkdir("home");
    t_.mkdir("home/.local/share/Trash");
    root_ = t_.mkdir("root");
  }
  // Closes the application before the fixture's members, the temporary tree among them, are
  // destroyed.
  void TearDown() override { session_.reset(); }

  // Three bundles in the fixture's application folders: one with the product's own icon file,
  // one a level down without any, one where the system's applications lie.
  void write_fixture_apps() {
    const std::string icns = read_all(std::string(ZELVO_BUILD_DIR) + "/icons/icon.icns");
    // An empty read of the build's icon fails here rather than later as a missing image in the
    // page.
    ASSERT_GT(icns.size(), 8u);
    t_.write("root/Applications/Paint.app/Contents/Info.plist", info_plist("com.example.paint", "Paint", "2.1", true));
    t_.write("root/Applications/Paint.app/Contents/Resources/AppIcon.icns", icns);
    // 900 << 10 is 921600 bytes, so the bundle has a real size to free.
    t_.write("root/Applications/Paint.app/Contents/MacOS/Paint", std::string(900 << 10, 'p'));
    t_.write("root/Applications/Utilities/Notes.app/Contents/Info.plist", info_plist("com.example.notes", "Notes", "", false));
    t_.write("root/Applications/Utilities/Notes.app/Contents/MacOS/Notes", std::string(300 << 10, 'n'));
    // Under System/Applications, so Clock is listed only once the System chip is on.
    t_.write("root/System/Applications/Clock.app/Contents/Info.plist", info_plist("com.example.clock", "Clock", "1", false));

    // Paint's support files, in the home's Library and the fixture's system Library.
    t_.write("home/Library/Caches/com.example.paint/cache.db", std::string(256 << 10, 'c'));
    t_.write("home/Library/Application Support/Paint/brushes.dat", std::string(128 << 10, 'b'));
    t_.write("home/Library/Preferences/com.example.paint.plist", std::string(4 << 10, 'x'));
    t_.write("home/Library/Saved Application State/com.example.paint.savedState/window.data", std::string(8 << 10, 's'));
    // Lies in the fixture root's Library, so the page shows it with its full path instead of a ~
    // path.
    t_.write("root/Library/LaunchDaemons/com.example.paint.helper.plist", std::string(4 << 10, 'h'));
    // Another application's, which must stay.
    t_.write("home/Library/Caches/com.example.notes/cache.db", std::string(16 << 10, 'n'));
  }

  // With fixture folders the inventory is pointed at root_; without them this machine has no
  // application folders and the list stays empty.
  void start(bool fixture_folders) {
    std::map<std::string, std::optional<std::string>> env;
    if (fixture_folders) env["ZELVO_TEST_APP_FOLDERS"] = root_;
    session_.emplace(home_, answers_, kOut + "/apps", env);
    // The helpers are injected only after the sidebar exists, so they are defined in the loaded
    // page.
    ASSERT_EQ(until("return document.querySelector('aside.sidebar') && true"), true);
    ASSERT_EQ(run(kHelpers), true);
    // The click is not checked here; the tests' own probes wait for the list.
    run("[...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'Apps').click(); return true;");
  }

  // Probes passed here return null or false while their condition does not yet hold.
  Json until(const std::string& probe) { return wait_in_page(wd(), probe); }
  Json run(const std::string& body) { return wd().execute(body); }
  void shot(const std::string& name) { screenshot(wd(), kOut + "/" + name); }
  WebDriver& wd() { return *session_->wd; }

  // The original paths of what the fixture Trash holds, by their .trashinfo files.
  std::vector<std::string> trashed() const {
    std::vector<std::string> out;
    const std::string info = home_ + "/.local/share/Trash/info";
    if (!fs::exists(info)) return out;
    for (const auto& e : fs::directory_iterator(info)) {
      std::istringstream lines(read_all(e.path()));
      for (std::string line; std::getline(lines, line);) {
        // substr(5) drops the "Path=" prefix.
        if (line.starts_with("Path=")) out.push_back(line.substr(5));
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  testing::TempDir t_;
  std::string home_, root_, answers_;
  std::optional<AppSession> session_;
};

TEST_F(AppsE2E, ListsWithIconsTicksTheSupportFilesAndUninstallsExactlyTheTickedOnes) {
  write_fixture_apps();
  start(true);

  // Clock is absent because system applications are hidden by default.
  EXPECT_EQ(until("const n = __a.names(); return n.length ? n : null;"), Json({"Paint", "Notes"}));
  EXPECT_EQ(run("return document.querySelector('.sidebar-footer .sel-name').textContent"), "2 applications");
  // Paint's icon arrives as PNG data; Notes has no icon file and keeps its lettered tile.
  EXPECT_EQ(until("const i = __a.row('Paint').querySelector('img.app-icon'); return i && i.complete && i.naturalWidth > 0 && i.src.slice(0, 22)"),
            "data:image/png;base64,");
  EXPECT_EQ(run("return __a.row('Notes').querySelector('.app-icon.fallback').textContent"), "N");
  EXPECT_EQ(run("return __a.row('Notes').querySelector('.pick-row-meta').textContent"), "-");
  // The System chip toggles: clicked once it adds Clock, clicked again it removes it.
  run("__a.chip('System').click(); return true;");
  EXPECT_EQ(until("return __a.names().length === 3 && __a.names()"), Json({"Paint", "Notes", "Clock"}));
  EXPECT_EQ(run("return __a.row('Clock').querySelector('.pick-row-meta').textContent"), "System · 1");
  run("__a.chip('System').click(); return true;");
  EXPECT_EQ(until("return __a.names().length === 2"), true);
  shot("apps-list.png");

  run("__a.row('Paint').click(); return true;");
  ASSERT_EQ(until("return !!document.querySelector('.app-detail')"), true);
  EXPECT_EQ(run("return __a.stage().querySelector('.stage-sub').textContent"), "com.example.paint");
  EXPECT_EQ(run("return document.querySelector('.app-head .path-link').textContent"), root_ + "/Applications/Paint.app");
  // Every item found lies in a Library folder, so all are removable and all start ticked.
  Json related = run("return __a.related()");
  std::vector<std::string> shown;
  for (const auto& r : related) {
    shown.push_back(r[0].get<std::string>() + " " + r[1].get<std::string>());
    EXPECT_EQ(r[2], true) << r;
  }
  // Sorted because the page's row order is not part of what is checked.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Application Support ~/Library/Application Support/Paint",
                       "Caches ~/Library/Caches/com.example.paint",
                       "Launch daemon (system) " + root_ + "/Library/LaunchDaemons/com.example.paint.helper.plist",
                       "Preferences ~/Library/Preferences/com.example.paint.plist",
                       "Saved state ~/Library/Saved Application State/com.example.paint.savedState",
                   }));
  // Five items found and all ticked; clearing Preferences must turn the second text into 4 of 5.
  EXPECT_EQ(run("return [...document.querySelectorAll('.stat-sub')].map((e) => e.textContent)"),
            Json({"5 locations", "5 of 5 selected"}));
  // The preferences stay: their box is cleared.
  run("[...document.querySelectorAll('.related-row')].find((r) => r.querySelector('.related-kind').textContent === 'Preferences')"
      ".querySelector('input').click(); return true;");
  EXPECT_EQ(until("return document.querySelectorAll('.stat-sub')[1].textContent === '4 of 5 selected'"), true);
  shot("apps-detail.png");

  // The answer is written before the click so the confirmation dialog reads OK; trunc replaces any
  // earlier content.
  std::ofstream(answers_, std::ios::trunc) << "OK\n";
  run("__a.button(__a.stage(), 'Uninstall').click(); return true;");
  Json banner = until("return document.querySelector('.banner.info')?.textContent || null");
  ASSERT_TRUE(banner.is_string()) << banner;
  EXPECT_TRUE(banner.get<std::string>().starts_with("Removed Paint and freed ")) << banner;
  // The trailing × is the banner's close button, part of its text content.
  EXPECT_TRUE(banner.get<std::string>().ends_with(" to the Trash.×")) << banner;

  // Exactly the bundle and the four still-ticked items: the cleared preferences are not among
  // them.
  EXPECT_EQ(trashed(), (std::vector<std::string>{
                           home_ + "/Library/Application%20Support/Paint",
                           home_ + "/Library/Caches/com.example.paint",
                           home_ + "/Library/Saved%20Application%20State/com.example.paint.savedState",
                           root_ + "/Applications/Paint.app",
                           root_ + "/Library/LaunchDaemons/com.example.paint.helper.plist",
                       }));
  // What was unticked, another application's cache and the other bundle all stay in place.
  EXPECT_TRUE(fs::exists(home_ + "/Library/Preferences/com.example.paint.plist"));
  EXPECT_TRUE(fs::exists(home_ + "/Library/Caches/com.example.notes"));
  EXPECT_TRUE(fs::exists(root_ + "/Applications/Utilities/Notes.app"));

  // Gone from the list without a new listing; the stage is back to its placeholder.
  EXPECT_EQ(until("return __a.names().length === 1 && __a.names()"), Json({"Notes"}));
  // With the selected application gone, the stage shows its placeholder again.
  EXPECT_EQ(run("return !!__a.stage().querySelector('.placeholder-title')"), true);
  shot("apps-after-uninstall.png");
}

// Starts without the fixture variable, so no application folders exist and no fixture apps are
// written.
TEST_F(AppsE2E, WithoutApplicationFoldersTheListIsEmpty) {
  start(false);
  EXPECT_EQ(until("return document.querySelector('.sidebar-footer .sel-name')?.textContent === '0 applications'"), true);
  EXPECT_EQ(run("return __a.side().querySelector('.list-status').textContent"), "No applications match.");
  EXPECT_EQ(run("return document.querySelector('.sidebar-footer .sel-meta').textContent"), "0 B in bundles");
  EXPECT_EQ(run("return __a.chip('System').title"), "Include the applications that ship with the system");
  shot("apps-empty.png");
}

}  // namespace
}  // namespace zelvo::e2e
