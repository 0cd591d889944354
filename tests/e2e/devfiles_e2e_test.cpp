// The developer files view through the real application: the fixture home's caches and projects
// listed by kind, one kind's folders ticked and moved into the fixture Trash after the scripted OK,
// and the report read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "e2e/harness.hpp"
#include "support/junk_fixture.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {
namespace {

const std::string kOut = std::string(ZELVO_BUILD_DIR) + "/e2e";

// Helpers kept on window.__d so later probes stay short: side and stage take the first sidebar or
// main pane that is not hidden, groups reads the kind names in their listed order, and group finds
// one kind's row by its exact name.
constexpr const char* kHelpers = R"JS(
window.__d = {
  side: () => [...document.querySelectorAll('aside.sidebar')].find((a) => !a.hidden),
  stage: () => [...document.querySelectorAll('main.stage')].find((m) => !m.hidden),
  button: (root, text) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text),
  groups: () => [...document.querySelectorAll('.junk-groups .pick-row-name')].map((e) => e.textContent),
  group: (kind) => [...document.querySelectorAll('.junk-groups .pick-row')].find((b) => b.querySelector('.pick-row-name').textContent === kind),
};
return true;
)JS";

class DevFilesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(kOut);
    // The answers file is only created here; the test writes the OK into it just before the move
    // raises its question.
    answers_ = t_.write("dialog-answers");
    {
      // The fixture's caches go where the app, whose XDG folders are the defaults, looks.
      testing::ScopedEnv cache("XDG_CACHE_HOME", nullptr), data("XDG_DATA_HOME", nullptr);
      home_ = testing::make_junk_home(t_);
    }
    // The Trash is made under the temp dir's home folder, the same place the test later reads as
    // home_ plus .local/share/Trash/files.
    t_.mkdir("home/.local/share/Trash");
    // The session starts last, once the fixture home and the answers file exist.
    session_.emplace(home_, answers_, kOut + "/devfiles");
  }
  void TearDown() override { session_.reset(); }

  Json until(const std::string& probe) { return wait_in_page(wd(), probe); }
  Json run(const std::string& body) { return wd().execute(body); }
  void shot(const std::string& name) { screenshot(wd(), kOut + "/" + name); }

  testing::TempDir t_;
  std::string home_;
  std::string answers_;
  std::optional<AppSession> session_;
  // Valid only while session_ holds a session, that is between SetUp and TearDown.
  WebDriver& wd() { return *session_->wd; }
};

TEST_F(DevFilesE2E, ListsTheKindsAndMovesOneKindsFoldersToTheTrash) {
  // Once the sidebar is there, the page is drawn and the helpers can be installed.
  ASSERT_EQ(until("return document.querySelector('aside.sidebar') && true"), true);
  ASSERT_EQ(run(kHelpers), true);
  run("[...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'Dev').click(); return true;");

  // The probe returns null while the list is empty, so the wait goes on until the kinds appear.
  Json groups = until("const g = __d.groups(); return g.length ? g : null;");
  EXPECT_EQ(groups, Json({"node_modules", "Playwright browsers", "Go build cache", "pip cache", "Python bytecode",
                          "Yarn cache", "Rust build output", "npm cache", "Bun cache", "Python virtualenv",
                          "pnpm store"}));
  EXPECT_EQ(run("return document.querySelector('.junk-total-value').textContent"), "3.3 MB");
  // The row marked on is the selected kind; its 768 KB and the stage title both point to
  // node_modules.
  EXPECT_EQ(run("return document.querySelector('.junk-groups .pick-row.on .pick-row-size').textContent"), "768 KB");
  EXPECT_EQ(run("return __d.stage().querySelector('.stage-title').textContent"), "node_modules");
  shot("devfiles-report.png");

  // Truncating replaces any earlier answer, so the confirmation raised by Move to Trash reads this
  // OK.
  std::ofstream(answers_, std::ios::trunc) << "OK\n";
  run("__d.group('Python virtualenv').click(); return true;");
  // The kind's two folders, .venv and venv, must be listed before Select all can tick them.
  ASSERT_EQ(until("return __d.stage().querySelectorAll('.related-row').length === 2"), true);
  run("__d.button(__d.stage(), 'Select all').click(); return true;");
  ASSERT_EQ(until("return __d.side().querySelector('.sel-name').textContent === '2 selected'"), true);
  shot("devfiles-ticked.png");
  run("__d.button(__d.side(), 'Move to Trash').click(); return true;");

  // The text ends in × because textContent also includes the banner's close control.
  EXPECT_EQ(until("return document.querySelector('.banner.info')?.textContent || null"),
            "Freed 192 KB to the Trash from 2 folders.×");
  const std::string trash = home_ + "/.local/share/Trash/files";
  std::vector<std::string> trashed;
  for (const auto& e : std::filesystem::directory_iterator(trash)) trashed.push_back(e.path().filename());
  // directory_iterator gives no fixed order, so the names are sorted before they are compared.
  std::sort(trashed.begin(), trashed.end());
  EXPECT_EQ(trashed, (std::vector<std::string>{".venv", "venv"}));
  EXPECT_FALSE(std::filesystem::exists(home_ + "/code/py/venv"));
  // The Rust output is still in place: only the ticked kind was moved.
  EXPECT_TRUE(std::filesystem::exists(home_ + "/code/rust/target"));

  // Scanned again: the kind is gone, the largest is shown, the banner stays.
  EXPECT_EQ(until("return !__d.groups().includes('Python virtualenv') && __d.groups().length === 10"), true);
  EXPECT_EQ(run("return __d.stage().querySelector('.stage-title').textContent"), "node_modules");
  EXPECT_EQ(run("return !!document.querySelector('.banner.info')"), true);
  shot("devfiles-after-clean.png");
}

}  // namespace
}  // namespace zelvo::e2e
