// The About panel and the translocation notice in the real window: About opened from a sidebar,
// its issue page handed to the desktop's default handler (a stand-in that notes the address), and
// closed again; and a copy of the application started from a translocated folder, which shows
// nothing but the notice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "e2e/harness.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {
namespace {

const std::string kOut = std::string(ZELVO_BUILD_DIR) + "/e2e";

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Once the panel's entry has run out, so the screenshot shows its resting look.
constexpr const char* kAboutSettled =
    "return document.querySelector('.modal-overlay').getAnimations({ subtree: true }).every((a) => a.playState !== "
    "'running')";

class NoticesE2E : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(kOut); }
  void TearDown() override { session_.reset(); }

  Json until(const std::string& body) { return wait_in_page(wd(), body); }
  Json run(const std::string& body) { return wd().execute(body); }
  void shot(const std::string& name) { screenshot(wd(), kOut + "/" + name); }
  // A real pointer click at a point of the viewport.
  void click_at(int x, int y) {
    wd().command("POST", "/actions",
                 {{"actions",
                   {{{"type", "pointer"},
                     {"id", "mouse"},
                     {"parameters", {{"pointerType", "mouse"}}},
                     {"actions",
                      {{{"type", "pointerMove"}, {"x", x}, {"y", y}, {"origin", "viewport"}},
                       {{"type", "pointerDown"}, {"button", 0}},
                       {{"type", "pointerUp"}, {"button", 0}}}}}}}});
    wd().command("DELETE", "/actions");
  }
  void press_escape() {
    wd().command(
        "POST", "/actions",
        {{"actions",
          {{{"type", "key"},
            {"id", "keyboard"},
            {"actions",
             {{{"type", "keyDown"}, {"value", "\xEE\x80\x8C"}}, {{"type", "keyUp"}, {"value", "\xEE\x80\x8C"}}}}}}}});
    wd().command("DELETE", "/actions");
  }

  testing::TempDir home_;
  testing::TempDir volume_;  // where a copy of the application runs from, kept until it has ended
  std::optional<AppSession> session_;
  WebDriver& wd() { return *session_->wd; }
};

constexpr const char* kOpenAbout = R"JS(
const side = [...document.querySelectorAll('aside.sidebar')].find((a) => !a.hidden);
const button = side && side.querySelector('.about-btn');
if (!button) return false;
button.click();
return true;
)JS";
constexpr const char* kAboutShown = "return !!document.querySelector('[role=dialog][aria-label=\"About Zelvo\"]')";

TEST_F(NoticesE2E, AboutOpensTheIssuePageAndClosesOnEscapeAndOnTheDimmedArea) {
  // The desktop's default handler of web addresses: a stand-in that writes down what it was given.
  const std::string opened = home_ / "opened-url";
  const std::string browser = home_.write("bin/browser", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + "'\n");
  ::chmod(browser.c_str(), 0755);
  home_.write(".local/share/applications/zelvo-test-browser.desktop",
              "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + browser +
                  " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n");
  home_.write(".config/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/https=zelvo-test-browser.desktop\n"
              "x-scheme-handler/http=zelvo-test-browser.desktop\n");
  session_.emplace(home_.path(), home_.write("dialog-answers"), kOut + "/about");

  ASSERT_EQ(until(kOpenAbout), true);
  ASSERT_EQ(until(kAboutShown), true);
  Json texts = run(R"JS(
    const card = document.querySelector('.modal');
    return [card.querySelector('.modal-title').textContent, card.querySelector('.modal-sub').textContent,
            card.querySelector('.modal-foot').textContent];)JS");
  EXPECT_EQ(texts, Json({"Zelvo", "Native Linux disk and system inspector",
                         std::string("Something broken or missing? Open an issue and it gets looked at. Version ") +
                             ZELVO_VERSION + "."}));
  ASSERT_EQ(until(kAboutSettled), true);
  shot("about.png");

  // A click on the card's text leaves it open; the report goes to the default handler.
  run("document.querySelector('.modal-text').click(); return true;");
  EXPECT_EQ(run(kAboutShown), true);
  run("[...document.querySelectorAll('.modal button')].find((b) => b.textContent === 'Report an issue').click(); "
      "return true;");
  for (int i = 0; i < 200 && read_all(opened).empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(read_all(opened), std::string(ZELVO_ISSUE_TRACKER_ADDRESS) +
                                  "/new?body=**What%20happened**%0A%0A%0A**What%20you%20expected**%0A%0A%0A---%0A"
                                  "App%20version%3A%20" +
                                  ZELVO_VERSION);
  EXPECT_EQ(run(kAboutShown), true);

  press_escape();
  EXPECT_EQ(until("return !document.querySelector('.modal-overlay')"), true);
  // Escape went no further: the storage view is still at its start, with its sidebar shown.
  EXPECT_EQ(run("return !document.querySelector('aside.storage-sidebar').hidden"), true);

  ASSERT_EQ(until(kOpenAbout), true);
  ASSERT_EQ(until(kAboutShown), true);
  click_at(30, 30);  // the dimmed area, far from the centred card
  EXPECT_EQ(until("return !document.querySelector('.modal-overlay')"), true);
}

TEST_F(NoticesE2E, ACopyRunFromATranslocatedFolderShowsOnlyTheNotice) {
  // Where the system puts a downloaded application it runs in place: the check reads nothing but
  // the running program's own path, so a copy there is all it takes.
  const std::string dir =
      volume_.mkdir("AppTranslocation/5C2D8E3A-0B1F-4F6C-9E7A-2D4B6A8C0E1F/d/Zelvo.app/Contents/MacOS");
  const std::string copy = dir + "/corvel";
  std::error_code linked;
  std::filesystem::create_hard_link(automation_executable(), copy, linked);
  if (linked) std::filesystem::copy_file(automation_executable(), copy);
  session_.emplace(home_.path(), home_.write("dialog-answers"), kOut + "/translocation",
                   std::map<std::string, std::optional<std::string>>{}, copy);

  ASSERT_EQ(until("return document.querySelector('.transloc h1')?.textContent"),
            "Zelvo needs to be opened from Applications");
  EXPECT_EQ(call_in_page(wd(), "is_translocated")["value"], true);
  EXPECT_EQ(run("return document.querySelectorAll('.transloc-steps li').length"), 3);

  // No view, sidebar or search is reachable, not even through the search shortcut.
  press_with_control(session_->x->display(), 'f');
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(run(R"JS(
    const reachable = '.app, aside, main, [role=tablist], .search-trigger, [role=dialog], input, button';
    return [document.querySelectorAll(reachable).length, document.body.innerText.includes('Search files')];)JS"),
            Json({0, false}));
  shot("translocation.png");
}

}  // namespace
}  // namespace zelvo::e2e
