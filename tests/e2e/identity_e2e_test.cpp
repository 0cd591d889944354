// What moves is what the user saw, through the real page: an item ticked in the storage list or
// the developer files view is put aside by another program and something else is made in its
// place; the confirmed removal moves nothing, says the item changed since it was listed, and a
// new scan then lists what is there now.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "e2e/harness.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {
namespace {

namespace fs = std::filesystem;

// Screenshots and logs go under the build tree's e2e folder, which SetUp creates before any
// session writes there.
const std::string kOut = std::string(ZELVO_BUILD_DIR) + "/e2e";

// symlink_status judges the path itself, so a dangling link still counts as present and nothing is
// followed.
bool exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

// Writes n bytes of 'z' to path, making parent folders first; given home/b.bin/new-work.txt after
// b.bin was moved off, this is what turns b.bin into a folder.
void write_bytes(const std::string& path, std::size_t n) {
  fs::create_directories(fs::path(path).parent_path());
  // trunc keeps the size exact if the file already exists; 2 << 20 is 2 MiB, which the pick bar
  // shows as 2.0 MB.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(n, 'z');
}

// Installed into window.__i once the page is up: side and stage pick the visible sidebar and stage
// among hidden ones, button matches trimmed text exactly, row finds a table row by its name cell,
// and banner gives the error or info text or null; the final true lets the test assert the script
// ran.
constexpr const char* kHelpers = R"JS(
window.__i = {
  side: () => [...document.querySelectorAll('aside.sidebar')].find((a) => !a.hidden),
  stage: () => [...document.querySelectorAll('main.stage')].find((m) => !m.hidden),
  button: (root, text) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text),
  row: (name) => [...document.querySelectorAll('.ftable tbody tr')].find((r) => r.querySelector('.fname-text')?.textContent === name),
  banner: () => document.querySelector('.banner.error, .banner.info')?.textContent || null,
};
return true;
)JS";

// The tail of the refusal; it is looked for anywhere after the "Failed to trash <path>: " prefix.
const char* kChanged = "changed since it was listed. Scan again to see what is there now.";

class IdentityE2E : public ::testing::Test {
 protected:
  // Each test gets a fresh home with an empty Trash folder, and an answers file that it fills with
  // OK right before each removal is confirmed.
  void SetUp() override {
    fs::create_directories(kOut);
    answers_ = t_.write("dialog-answers");
    home_ = t_.mkdir("home");
    t_.mkdir("home/.local/share/Trash");
  }
  // Each test starts the session only after its files are in place, so the first scan sees them.
  void start(const std::string& log) { session_.emplace(home_, answers_, kOut + "/" + log); }
  // Ends the app and its driver before the temporary home is removed.
  void TearDown() override { session_.reset(); }

  // Polls the probe in the page and returns what it gave; tests compare it to true or read a
  // string from it.
  Json until(const std::string& probe) { return wait_in_page(wd(), probe); }
  Json run(const std::string& body) { return wd().execute(body); }
  void shot(const std::string& name) { screenshot(wd(), kOut + "/" + name); }
  // Where the desktop trash keeps a moved item under its name, used to show nothing of that name
  // arrived.
  std::string trashed(const std::string& name) const { return home_ + "/.local/share/Trash/files/" + name; }

  testing::TempDir t_;
  std::string home_;
  std::string answers_;
  std::optional<AppSession> session_;
  // Dereferences session_ unchecked, so it is only valid after start.
  WebDriver& wd() { return *session_->wd; }
};

TEST_F(IdentityE2E, TheStorageListMovesNothingWhenTheTickedFileWasReplacedByAFolder) {
  // 2 MiB and 1 MiB, so the pick bar's size (2.0 MB or 1.0 MB) tells which file is ticked.
  write_bytes(home_ + "/b.bin", 2 << 20);
  write_bytes(home_ + "/c.bin", 1 << 20);
  start("identity-storage");
  ASSERT_EQ(until("return document.querySelector('aside.storage-sidebar') && true"), true);
  ASSERT_EQ(run(kHelpers), true);
  // Scan Home can be shown but disabled; waiting for it to be enabled keeps the click from doing
  // nothing.
  ASSERT_EQ(until("const b = __i.button(__i.side(), 'Scan Home'); return b && !b.disabled"), true);
  run("__i.button(__i.side(), 'Scan Home').click(); return true;");
  ASSERT_EQ(until("return !!__i.button(__i.stage(), 'List')"), true);
  run("__i.button(__i.stage(), 'List').click(); return true;");
  ASSERT_EQ(until("return !!__i.row('b.bin')"), true);
  run("__i.row('b.bin').querySelector('input[type=checkbox]').click(); return true;");
  // Count and size together prove exactly b.bin is ticked before anything on disk changes.
  ASSERT_EQ(until("return document.querySelector('.pick-bar')?.textContent.startsWith('1 selected · 2.0 MB')"), true);

  // Another program moves the file away and makes a folder of that name.
  fs::create_directories(home_ + "/Kept");
  // The same file now lives under Kept; the write then makes b.bin a folder holding 512 KiB: the
  // listed path, a different item.
  fs::rename(home_ + "/b.bin", home_ + "/Kept/b.bin");
  write_bytes(home_ + "/b.bin/new-work.txt", 512 << 10);

  // trunc replaces any earlier answer, so the confirmation is answered OK.
  std::ofstream(answers_, std::ios::trunc) << "OK\n";
  run("__i.button(document.querySelector('.pick-bar'), 'Move to Trash').click(); return true;");
  // Only the error banner is waited for; if it never comes, the is_string check fails and prints
  // the value.
  const Json banner = until("return document.querySelector('.banner.error')?.textContent || null");
  shot("identity-storage-refused.png");
  ASSERT_TRUE(banner.is_string()) << banner;
  const std::string text = banner.get<std::string>();
  // rfind from position 0 tests for a prefix: the banner must begin with b.bin's full path and a
  // colon.
  EXPECT_EQ(text.rfind("Failed to trash " + home_ + "/b.bin: ", 0), 0u) << text;
  EXPECT_NE(text.find(kChanged), std::string::npos) << text;
  // No "Freed" means no part of the removal was reported as done.
  EXPECT_EQ(text.find("Freed"), std::string::npos) << text;
  EXPECT_TRUE(exists(home_ + "/Kept/b.bin")) << "the file the user saw stays where it went";
  EXPECT_TRUE(fs::is_directory(home_ + "/b.bin")) << "the folder the user never saw stays";
  EXPECT_FALSE(exists(trashed("b.bin")));

  // The control: the other ticked file, unchanged, still moves. A new scan lists the folder.
  run("__i.button(__i.side(), 'Scan Home').click(); return true;");
  // The new scan lists c.bin and b.bin, the latter now the folder.
  ASSERT_EQ(until("return !!__i.row('c.bin') && !!__i.row('b.bin')"), true);
  // Whatever stays ticked from before is let go: only the unchanged file is ticked now.
  run("const bar = document.querySelector('.pick-bar'); if (bar) __i.button(bar, 'Clear').click(); return true;");
  ASSERT_EQ(until("return !document.querySelector('.pick-bar')"), true);
  run("__i.row('c.bin').querySelector('input[type=checkbox]').click(); return true;");
  ASSERT_EQ(until("return document.querySelector('.pick-bar')?.textContent.startsWith('1 selected · 1.0 MB')"), true);
  std::ofstream(answers_, std::ios::trunc) << "OK\n";
  run("__i.button(document.querySelector('.pick-bar'), 'Move to Trash').click(); return true;");
  // The trailing × is part of the banner's text.
  EXPECT_EQ(until("return document.querySelector('.banner.info')?.textContent || null"), "Freed 1.0 MB. Moved to the Trash.×");
  EXPECT_TRUE(exists(trashed("c.bin")));
}

TEST_F(IdentityE2E, TheDeveloperViewMovesNothingWhenTheTickedFolderWasReplaced) {
  // A small project whose node_modules holds 1 MiB in dep/index.js.
  write_bytes(home_ + "/code/site/package.json", 2);
  write_bytes(home_ + "/code/site/node_modules/dep/index.js", 1 << 20);
  start("identity-devfiles");
  ASSERT_EQ(until("return document.querySelector('aside.sidebar') && true"), true);
  ASSERT_EQ(run(kHelpers), true);
  // The Dev tab is found by its exact label; the stage title then shows node_modules is listed.
  run("[...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'Dev').click(); return true;");
  ASSERT_EQ(until("return __i.stage().querySelector('.stage-title')?.textContent === 'node_modules'"), true);
  run("__i.button(__i.stage(), 'Select all').click(); return true;");
  ASSERT_EQ(until("return __i.side().querySelector('.sel-name').textContent === '1 selected'"), true);

  // A build reruns: the listed folder goes aside and a new one takes its name.
  fs::create_directories(home_ + "/Kept");
  // The whole listed folder, dep/index.js with it, moves under Kept, and a new node_modules
  // holding 128 KiB takes its path.
  fs::rename(home_ + "/code/site/node_modules", home_ + "/Kept/node_modules");
  write_bytes(home_ + "/code/site/node_modules/other/index.js", 128 << 10);

  std::ofstream(answers_, std::ios::trunc) << "OK\n";
  // In this view Move to Trash sits in the sidebar, not in a pick bar.
  run("__i.button(__i.side(), 'Move to Trash').click(); return true;");
  const Json banner = until("return document.querySelector('.banner.error')?.textContent || null");
  shot("identity-devfiles-refused.png");
  ASSERT_TRUE(banner.is_string()) << banner;
  const std::string text = banner.get<std::string>();
  EXPECT_EQ(text.rfind("Failed to trash " + home_ + "/code/site/node_modules: ", 0), 0u) << text;
  EXPECT_NE(text.find(kChanged), std::string::npos) << text;
  // Both the folder the user saw and the one made in its place are left as they were.
  EXPECT_TRUE(exists(home_ + "/Kept/node_modules/dep/index.js"));
  EXPECT_TRUE(exists(home_ + "/code/site/node_modules/other/index.js"));
  EXPECT_FALSE(exists(trashed("node_modules")));
}

}  // namespace
}  // namespace zelvo::e2e
