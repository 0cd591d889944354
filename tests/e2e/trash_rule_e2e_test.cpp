// One rule for what lies in a Trash, through the real application, with the data folder moved
// (XDG_DATA_HOME=~/data): the Trash place leads there, nothing in it is offered in the storage
// view, search hits in it are marked, and the developer report lists nothing from any Trash, so a
// clean of everything it lists moves all of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "e2e/harness.hpp"
#include "support/name_index.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {
namespace {

const std::string kOut = std::string(ZELVO_BUILD_DIR) + "/e2e";

constexpr const char* kHelpers = R"JS(
window.__t = {
  side: () => [...document.querySelectorAll('aside.sidebar')].find((a) => !a.hidden),
  stage: () => [...document.querySelectorAll('main.stage')].find((m) => !m.hidden),
  button: (root, text) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text),
  place: (label) => [...document.querySelectorAll('aside.storage-sidebar .place')].find((b) => b.querySelector('.place-label')?.textContent === label),
  tile: (name) => [...document.querySelectorAll('.treemap .cell')].find((g) => g.querySelector('text')?.textContent === name),
  tab: (name) => [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === name && !t.closest('[hidden]')),
};
return true;
)JS";

void put(const testing::TempDir& home, const std::string& rel, std::size_t bytes) {
  home.write(rel, std::string(bytes, 'x'));
}

TEST(TrashRuleE2E, TheMovedDataFoldersTrashInEveryView) {
  std::filesystem::create_directories(kOut);
  testing::TempDir home;
  testing::TempDir tools;
  const std::string uid = std::to_string(::getuid());
  put(home, "data/Trash/files/old-backup.tar", 3 << 20);
  put(home, "data/Trash/files/report-old.pdf", 300 << 10);
  put(home, "data/Trash/files/gone/package.json", 2);
  put(home, "data/Trash/files/gone/node_modules/dep/index.js", 200 << 10);
  home.write("data/Trash/info/old-backup.tar.trashinfo", "[Trash Info]\nPath=/x\nDeletionDate=2026-01-01T00:00:00\n");
  put(home, "usb/.Trash-" + uid + "/files/gone-too/package.json", 2);
  put(home, "usb/.Trash-" + uid + "/files/gone-too/node_modules/dep/index.js", 200 << 10);
  put(home, "code/app/package.json", 2);
  put(home, "code/app/node_modules/dep/index.js", 200 << 10);
  put(home, "Documents/report.pdf", 100 << 10);
  // The name index is the test's own; plocate indexes the home Trash, as it does by default.
  testing::build_name_index(home.path(), tools / "index.db");
  const std::string plocate =
      tools.write("bin/plocate", "#!/bin/sh\nexec /usr/bin/plocate --database '" + tools / "index.db" + "' \"$@\"\n");
  ::chmod(plocate.c_str(), 0755);
  const std::string answers = home.write("dialog-answers", "OK\n");
  const char* path = std::getenv("PATH");
  AppSession session(home.path(), answers, kOut + "/trash-rule",
                     {{"XDG_DATA_HOME", home / "data"}, {"PATH", tools / "bin" + ":" + (path ? path : "/usr/bin:/bin")}});
  WebDriver& wd = *session.wd;
  ASSERT_EQ(wait_in_page(wd, "return !!document.querySelector('aside.sidebar')"), true);
  ASSERT_EQ(wd.execute(kHelpers), true);

  // The native side names the Trash; the sidebar's place leads there.
  Json disk = call_in_page(wd, "disk_stats")["value"];
  EXPECT_EQ(disk["trash"], home / "data/Trash") << disk;
  ASSERT_EQ(wait_in_page(wd, "const p = __t.place('Trash'); return !!p && !p.disabled"), true);
  wd.execute("__t.place('Trash').click(); return true;");
  EXPECT_EQ(wait_in_page(wd, "return document.querySelector('aside.storage-sidebar .kv .mono')?.textContent || null"),
            "~/data/Trash");
  ASSERT_EQ(wait_in_page(wd, "return !!__t.tile('files')"), true);
  wd.execute(R"JS(
    const tile = __t.tile('files').querySelector('rect').getBoundingClientRect();
    __t.tile('files').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: tile.x + 40, clientY: tile.y + 40 }));
    return true;)JS");
  EXPECT_EQ(wait_in_page(wd, "return document.querySelector('.tile-menu-note')?.textContent || null"),
            "It is already in the Trash.");
  EXPECT_EQ(wd.execute("return [...document.querySelectorAll('.tile-menu [role=menuitem]')].map((m) => m.textContent)"),
            Json({"Open", "Reveal in Files"}));
  screenshot(wd, kOut + "/trash-rule-storage-menu.png");
  wd.execute("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })); return true;");

  // Search: the hit in the Trash is marked, the other not.
  Json found = call_in_page(wd, "search_files", {{"query", "report"}, {"scope", ""}})["value"];
  std::set<std::pair<std::string, bool>> hits;
  for (const auto& h : found["hits"]) hits.insert({h["name"], h.value("in_trash", false)});
  EXPECT_EQ(hits, (std::set<std::pair<std::string, bool>>{{"report.pdf", false}, {"report-old.pdf", true}})) << found;

  // The developer report lists no folder from any Trash, so moving all it lists succeeds.
  wd.execute("__t.tab('Dev').click(); return true;");
  ASSERT_EQ(wait_in_page(wd, "return document.querySelectorAll('.related-row').length > 0 || null"), true);
  EXPECT_EQ(wd.execute("return [...document.querySelectorAll('.related-path')].map((e) => e.textContent)"),
            Json({"~/code/app/node_modules"}));
  screenshot(wd, kOut + "/trash-rule-dev.png");
  wd.execute("__t.button(__t.stage(), 'Select all').click(); return true;");
  ASSERT_EQ(wait_in_page(wd, "return __t.side().querySelector('.sel-name').textContent === '1 selected'"), true);
  wd.execute("__t.button(__t.side(), 'Move to Trash').click(); return true;");
  EXPECT_EQ(wait_in_page(wd, "return document.querySelector('.banner.info, .banner.error')?.textContent || null"),
            "Freed 200 KB to the Trash from 1 folder.×");
  EXPECT_TRUE(std::filesystem::exists(home / "data/Trash/files/node_modules"));
  EXPECT_TRUE(std::filesystem::exists(home / "data/Trash/files/gone/node_modules/dep/index.js"));
}

TEST(TrashRuleE2E, ARelativeDataFolderIsIgnoredForTheHomeTrash) {
  std::filesystem::create_directories(kOut);
  testing::TempDir home;
  AppSession session(home.path(), home.write("dialog-answers"), kOut + "/trash-rule-relative",
                     {{"XDG_DATA_HOME", "data"}});
  WebDriver& wd = *session.wd;
  ASSERT_EQ(wait_in_page(wd, "return !!document.querySelector('aside.sidebar')"), true);
  EXPECT_EQ(call_in_page(wd, "disk_stats")["value"]["trash"], home / ".local/share/Trash");
}

}  // namespace
}  // namespace zelvo::e2e
