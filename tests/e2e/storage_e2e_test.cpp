// The storage view through the real application: a fixture home folder scanned, zoomed, listed,
// and one ticked file moved into the fixture Trash after the scripted OK.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <chrono>
#include <optional>

#include "e2e/harness.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {
namespace {

const std::string kOut = std::string(ZELVO_BUILD_DIR) + "/e2e";

class StorageE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(kOut);
    log_ = kOut + "/storage";
    answers_ = home_.write("dialog-answers");
    write_fixture_home(home_);
    session_.emplace(home_.path(), answers_, log_);
  }

  void TearDown() override { session_.reset(); }

  Json until(const std::string& body) { return wait_in_page(wd(), body); }
  Json run(const std::string& body) { return wd().execute(body); }
  void script_answers(const std::string& lines) { std::ofstream(answers_, std::ios::trunc) << lines; }

  void shot(const std::string& name) { screenshot(wd(), kOut + "/" + name); }

  testing::TempDir home_;
  std::string answers_;
  std::string log_;
  std::optional<AppSession> session_;
  WebDriver& wd() { return *session_->wd; }
};

constexpr const char* kHelpers = R"JS(
window.__z = {
  stage: () => document.querySelector('main.storage-stage'),
  side: () => document.querySelector('aside.storage-sidebar'),
  button: (root, text) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text),
  crumbs: () => [...document.querySelectorAll('.crumb')].map((c) => c.textContent),
  tile: (name) => [...document.querySelectorAll('.treemap .cell')].find((g) => g.querySelector('text')?.textContent === name),
  row: (name) => [...document.querySelectorAll('.ftable tbody tr')].find((r) => r.querySelector('.fname-text')?.textContent === name),
};
return true;
)JS";

TEST_F(StorageE2E, ScanZoomListAndMoveATickedFileToTheTrash) {
  // The page asks home_dir at start; Scan Home is enabled once it has answered.
  ASSERT_EQ(until("return document.querySelector('aside.storage-sidebar') && true"), true);
  ASSERT_EQ(run(kHelpers), true);
  ASSERT_EQ(until("const b = __z.button(__z.side(), 'Scan Home'); return b && !b.disabled"), true);
  run("__z.button(__z.side(), 'Scan Home').click(); return true;");

  // Tiles for the largest folders, drawn at depth 1.
  Json names = until(R"JS(
    const names = [...document.querySelectorAll('.treemap .cell.container .cell-title:not(.size)')].map((t) => t.textContent);
    return names.length >= 2 ? names : null;)JS");
  ASSERT_TRUE(names.is_array()) << names;
  EXPECT_NE(std::find(names.begin(), names.end(), "Videos"), names.end()) << names;
  EXPECT_NE(std::find(names.begin(), names.end(), "Downloads"), names.end()) << names;
  shot("storage-treemap.png");

  // A double click zooms; the breadcrumb goes back.
  run("__z.tile('Videos').dispatchEvent(new MouseEvent('dblclick', { bubbles: true })); return true;");
  EXPECT_EQ(until("const c = __z.crumbs(); return c.length === 2 ? c[1] : null"), "Videos");
  run("document.querySelector('.crumb').click(); return true;");
  EXPECT_EQ(until("return __z.crumbs().length === 1"), true);

  // List mode sorts by name.
  run("__z.button(__z.stage(), 'List').click(); return true;");
  ASSERT_EQ(until("return !!__z.row('Videos')"), true);
  // Pressed until the list is sorted by name (the label gains its arrow once it is the active column).
  Json rows = until(R"JS(
    __z.button(__z.stage(), 'Name')?.click();
    // The web view may have put its cache in the fixture home (XDG_CACHE_HOME) by the time of the scan.
    const r = [...document.querySelectorAll('.ftable tbody .fname-text')].map((e) => e.textContent).filter((n) => n !== '.cache');
    return r[0] === 'Documents' ? r : null;)JS");
  EXPECT_EQ(rows, Json({"Documents", "Downloads", "Notes", "Old backup.zip", "Videos"}))
      << run("return [...document.querySelectorAll('.ftable tbody .fname-text')].map((e) => e.textContent).join('|') + "
             "' / ' + [...document.querySelectorAll('.sort')].map((e) => e.textContent).join('|')");
  shot("storage-list.png");

  // A folder that arrived without children is scanned when opened.
  run("__z.row('Notes').dispatchEvent(new MouseEvent('dblclick', { bubbles: true })); return true;");
  EXPECT_EQ(until("const c = __z.crumbs(); return c.length === 2 && !document.querySelector('.spinner') ? c[1] : null"),
            "Notes");
  // Its notes are all below the scan's floor: the map says so, as the list does, instead of an
  // empty frame.
  run("__z.button(__z.stage(), 'Treemap').click(); return true;");
  EXPECT_EQ(until("return document.querySelector('main.stage:not([hidden]) .placeholder-title')?.textContent || null"),
            "Nothing to list here");
  shot("storage-pruned-map.png");
  run("__z.button(__z.stage(), 'List').click(); return true;");
  run("document.querySelector('.crumb').click(); return true;");
  ASSERT_EQ(until("return !!__z.row('Old backup.zip')"), true);

  // Tick a file and move it to the Trash after the scripted OK.
  script_answers("OK\n");
  run("__z.row('Old backup.zip').querySelector('input[type=checkbox]').click(); return true;");
  ASSERT_EQ(until("return document.querySelector('.pick-bar')?.textContent.startsWith('1 selected')"), true);
  run("__z.button(document.querySelector('.pick-bar'), 'Move to Trash').click(); return true;");
  Json banner = until("return document.querySelector('.banner.info')?.textContent || null");
  EXPECT_EQ(banner, "Freed 2.0 MB. Moved to the Trash.×");
  EXPECT_FALSE(std::filesystem::exists(home_ / "Old backup.zip"));
  EXPECT_TRUE(std::filesystem::exists(home_ / ".local/share/Trash/files/Old backup.zip"));
  // The rescan of the root shows the folder without the file, the banner still up.
  EXPECT_EQ(until("return !__z.row('Old backup.zip') && !!__z.row('Videos')"), true);
  EXPECT_EQ(run("return !!document.querySelector('.banner.info')"), true);
}

TEST_F(StorageE2E, AnItemWhoseNameIsNotValidTextOffersNoWayToTheTrash) {
  // Sent back, the page's text of this name (U+FFFD for the bad byte) would name nothing on disk.
  const std::string odd = home_.write("Bad\xFF.bin", std::string(6 << 20, 'b'));
  ASSERT_EQ(until("return document.querySelector('aside.storage-sidebar') && true"), true);
  ASSERT_EQ(run(kHelpers), true);
  ASSERT_EQ(until("const b = __z.button(__z.side(), 'Scan Home'); return b && !b.disabled"), true);
  run("__z.button(__z.side(), 'Scan Home').click(); return true;");
  ASSERT_EQ(until("return !!__z.tile('Bad\uFFFD.bin')"), true);

  run(R"JS(
    const r = __z.tile('Bad\uFFFD.bin').querySelector('rect').getBoundingClientRect();
    __z.tile('Bad\uFFFD.bin').querySelector('rect').dispatchEvent(new MouseEvent('contextmenu',
      { bubbles: true, cancelable: true, clientX: r.x + 10, clientY: r.y + 10 }));
    return true;)JS");
  Json menu = until(R"JS(
    const m = document.querySelector('.tile-menu');
    return m ? { items: [...m.querySelectorAll('[role=menuitem]')].map((b) => b.textContent.trim()),
                 note: m.querySelector('.tile-menu-note')?.textContent ?? '' } : null;)JS");
  ASSERT_TRUE(menu.is_object()) << menu;
  EXPECT_EQ(menu["items"], Json({"Reveal in Files"}));
  EXPECT_EQ(menu["note"], "Its name is not valid text, so it cannot be moved from here. Use Files instead.");
  shot("storage-unreadable-name.png");
  run("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })); return true;");

  // The list offers no tick for it either, and the footer's Delete is off.
  run("__z.button(__z.stage(), 'List').click(); return true;");
  Json tick = until(R"JS(
    const row = __z.row('Bad\uFFFD.bin');
    const box = row?.querySelector('input[type=checkbox]');
    return box ? { disabled: box.disabled, title: box.title } : null;)JS");
  ASSERT_TRUE(tick.is_object()) << tick;
  EXPECT_EQ(tick["disabled"], true);
  EXPECT_EQ(tick["title"], "Its name is not valid text, so it cannot be moved from here. Use Files instead.");
  EXPECT_TRUE(std::filesystem::exists(odd));
}

}  // namespace
}  // namespace zelvo::e2e
