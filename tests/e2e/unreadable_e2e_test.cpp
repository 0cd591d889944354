// Folders the user may not read, through the real application run without the power to read
// them: a home holding ~/Locked and ~/Open/SubLocked (mode 000) scanned, the count and names in
// the banner, the locked row in the list, and ~/Locked chosen as the folder to scan.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "e2e/harness.hpp"
#include "support/temp_dir.hpp"
#include "support/walk_fixture.hpp"

namespace zelvo::e2e {
namespace {

const std::string kOut = std::string(ZELVO_BUILD_DIR) + "/e2e";

class UnreadableE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(kOut);
    answers_ = home_.write("dialog-answers");
    write_fixture_home(home_);
    testing::sized_file(home_.mkdir("Locked") + "/hidden.mkv", 5 << 20);
    testing::sized_file(home_.mkdir("Open/SubLocked") + "/also hidden.mkv", 8 << 20);
    testing::sized_file(home_.path() + "/Open/seen.pdf", 1 << 20);
    ::chmod((home_ / "Locked").c_str(), 0);
    ::chmod((home_ / "Open/SubLocked").c_str(), 0);
    // Root reads everything: the application runs as root without its capabilities, so the
    // folders' modes hold for it as for their owner's.
    const std::string app = tools_.write("corvel-without-capabilities",
                                         "#!/bin/sh\n"
                                         "if [ \"$(id -u)\" = 0 ]; then\n"
                                         "  exec setpriv --inh-caps=-all --ambient-caps=-all --bounding-set=-all -- '" +
                                             automation_executable() + "' \"$@\"\n"
                                             "fi\n"
                                             "exec '" + automation_executable() + "' \"$@\"\n");
    ::chmod(app.c_str(), 0755);
    session_.emplace(home_.path(), answers_, kOut + "/unreadable", std::map<std::string, std::optional<std::string>>{},
                     app);
  }
  void TearDown() override {
    session_.reset();
    ::chmod((home_ / "Locked").c_str(), 0755);
    ::chmod((home_ / "Open/SubLocked").c_str(), 0755);
  }

  Json until(const std::string& body) { return wait_in_page(wd(), body); }
  Json run(const std::string& body) { return wd().execute(body); }
  void shot(const std::string& name) { screenshot(wd(), kOut + "/" + name); }
  WebDriver& wd() { return *session_->wd; }

  testing::TempDir home_;
  testing::TempDir tools_;
  std::string answers_;
  std::optional<AppSession> session_;
};

constexpr const char* kHelpers = R"JS(
window.__z = {
  side: () => document.querySelector('aside.storage-sidebar'),
  stage: () => document.querySelector('main.storage-stage'),
  button: (root, text) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text),
  banner: () => document.querySelector('.banner.unreadable'),
  row: (name) => [...document.querySelectorAll('.ftable tbody tr')].find((r) => r.querySelector('.fname-text')?.textContent === name),
};
return true;
)JS";

TEST_F(UnreadableE2E, TheScanSaysWhatItCouldNotReadAndAChosenLockedFolderSaysWhy) {
  ASSERT_EQ(until("return !!document.querySelector('aside.storage-sidebar')"), true);
  ASSERT_EQ(run(kHelpers), true);
  ASSERT_EQ(until("const b = __z.button(__z.side(), 'Scan Home'); return b && !b.disabled"), true);
  run("__z.button(__z.side(), 'Scan Home').click(); return true");

  // The count where the access banner would stand, and the names one click away.
  EXPECT_EQ(until("return __z.banner()?.querySelector('summary').textContent || null"),
            "2 folders could not be read, so what they hold is not counted.Show which");
  shot("unreadable-banner.png");
  run("__z.banner().querySelector('.unreadable-toggle').click(); return true");
  EXPECT_EQ(until("return __z.banner().querySelector('details').open && [...__z.banner().querySelectorAll('li')].map((l) => l.textContent).join('|')"),
            home_.path() + "/Locked|" + home_.path() + "/Open/SubLocked");
  shot("unreadable-banner-open.png");

  // In the map the locked folders have no area: the tile holding one says so in its card.
  EXPECT_EQ(until(R"JS(
    const g = [...document.querySelectorAll('.treemap .cell.container')].find((c) => c.querySelector('text')?.textContent === 'Open');
    if (!g) return null;
    const r = g.querySelector('rect').getBoundingClientRect();
    g.querySelector('rect').dispatchEvent(new MouseEvent('mousemove', {bubbles: true, clientX: r.x + r.width / 2, clientY: r.y + r.height / 2}));
    return document.querySelector('.tooltip-unreadable')?.textContent || null;
  )JS"),
            "1 folder inside could not be read");
  shot("unreadable-tooltip.png");

  // The locked folder has a row of its own, marked.
  run("[...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'List').click(); return true");
  EXPECT_EQ(until("return __z.row('Locked')?.querySelector('.fname-note')?.textContent || null"), "Could not be read");
  shot("unreadable-list.png");

  // ~/Locked chosen: why there is nothing to show.
  std::ofstream(answers_, std::ios::trunc) << home_.path() + "/Locked\n";
  run("__z.button(__z.side(), 'Choose Folder').click(); return true");
  EXPECT_EQ(until("return __z.stage().querySelector('.placeholder-title')?.textContent === 'This folder could not be read (permission denied).'"),
            true);
  EXPECT_EQ(run("return document.body.textContent.includes('Nothing to list here')"), false);
  shot("unreadable-chosen.png");
}

}  // namespace
}  // namespace zelvo::e2e
