// The search overlay through the real application: opened with Ctrl+F, a query over the fixture
// home answered from the test's own index, a hit revealed through a stand-in file manager and one
// moved into the fixture Trash after the scripted OK.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "e2e/harness.hpp"
#include "support/name_index.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {
namespace {

const std::string kOut = std::string(ZELVO_BUILD_DIR) + "/e2e";

class SearchE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(kOut);
    answers_ = home_.write("dialog-answers");
    home_.write("Videos/holiday.mkv", std::string(3 << 20, 'v'));
    home_.write("Documents/holiday notes.txt", std::string(1 << 20, 'n'));
    home_.mkdir("Pictures/holiday 2024");
    home_.write("Documents/other.txt", "o");
    home_.mkdir(".local/share/Trash");
    testing::build_name_index(home_.path(), tools_ / "index.db");
    // The product asks the system's index; this plocate hands the real one the test's index.
    auto plocate = tools_.write("bin/plocate", "#!/bin/sh\nexec /usr/bin/plocate --database '" + tools_ / "index.db" +
                                                   "' \"$@\"\n");
    ::chmod(plocate.c_str(), 0755);
    // The application's bus starts the stand-in file manager when reveal asks for one.
    home_.write(".local/share/dbus-1/services/org.freedesktop.FileManager1.service",
                "[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=" + std::string(ZELVO_FILE_MANAGER) + " " +
                    shown_ + "\n");
    const char* path = std::getenv("PATH");
    session_.emplace(home_.path(), answers_, kOut + "/search",
                     std::map<std::string, std::optional<std::string>>{
                         {"PATH", tools_ / "bin" + ":" + (path ? path : "/usr/bin:/bin")}});
  }
  void TearDown() override { session_.reset(); }

  Json until(const std::string& body) { return wait_in_page(wd(), body); }
  Json run(const std::string& body) { return wd().execute(body); }
  void type_into(const std::string& css, const std::string& text) {
    Json found = wd().command("POST", "/element", {{"using", "css selector"}, {"value", css}});
    const std::string id = found.begin().value().get<std::string>();
    wd().command("POST", "/element/" + id + "/value", {{"text", text}});
  }
  void shot(const std::string& name) { screenshot(wd(), kOut + "/" + name); }
  std::string shown() {
    std::ifstream in(shown_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  WebDriver& wd() { return *session_->wd; }

  testing::TempDir home_;
  testing::TempDir tools_;
  std::string shown_ = tools_ / "shown";
  std::string answers_;
  std::optional<AppSession> session_;
};

constexpr const char* kRows =
    "return [...document.querySelectorAll('.search-row-name')].map((e) => e.textContent).join('|') || null";

TEST_F(SearchE2E, FindRevealAndMoveAHitToTheTrash) {
  ASSERT_EQ(until("return !!document.querySelector('aside.storage-sidebar')"), true);
  ASSERT_EQ(until("return !!document.querySelector('.search-trigger')"), true);
  press_with_control(session_->x->display(), 'f');
  ASSERT_EQ(until("return document.activeElement === document.querySelector('.search-field input')"), true);

  // The home folder as scope, then the query typed as keys.
  ASSERT_EQ(until("const b = [...document.querySelectorAll('.chip')].find((c) => c.textContent === 'Home folder');"
                  "return b && !b.disabled && (b.click(), true)"),
            true);
  type_into(".search-field input", "HOLIDAY");
  EXPECT_EQ(until(kRows), "holiday.mkv|holiday notes.txt|holiday 2024");
  EXPECT_EQ(run("return document.querySelector('.search-summary').textContent"), "3 shown · 4.0 MB");
  run("document.querySelector('.search-row').click(); return true;");
  shot("search-overlay.png");

  // Reveal through the file manager on the application's bus.
  run("document.querySelectorAll('.search-row-actions')[0].querySelector('button').click(); return true;");
  const std::string uri = "file://" + home_.path() + "/Videos/holiday.mkv\n";
  for (int i = 0; i < 200 && shown() != uri; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shown(), uri);

  // The Trash after the scripted OK: the hit leaves the list, the file the home.
  std::ofstream(answers_, std::ios::trunc) << "OK\n";
  run("document.querySelectorAll('.search-row-actions')[1].querySelectorAll('button')[1].click(); return true;");
  EXPECT_EQ(until("const r = document.querySelectorAll('.search-row-name');"
                  "return r.length === 2 ? [...r].map((e) => e.textContent).join('|') : null"),
            "holiday.mkv|holiday 2024");
  EXPECT_FALSE(std::filesystem::exists(home_ / "Documents/holiday notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(home_ / ".local/share/Trash/files/holiday notes.txt"));

  // Escape closes the overlay.
  run("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); return true;");
  EXPECT_EQ(until("return !document.querySelector('.search-overlay')"), true);
}

}  // namespace
}  // namespace zelvo::e2e
