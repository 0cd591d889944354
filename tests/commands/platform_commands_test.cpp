#include <gtest/gtest.h>
#include <gio/gio.h>
#include <pwd.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "commands/dispatch.hpp"
#include "base/paths.hpp"
#include "commands/platform_commands.hpp"
#include "support/answers.hpp"
#include "support/child_output.hpp"
#include "support/temp_dir.hpp"

namespace zelvo {
namespace {

class PlatformCommands : public testing::CommandTableTest {
 protected:
  Answer quick(const std::string& name, Json args = Json::object()) { return call(name, std::move(args), true); }
};

TEST_F(PlatformCommands, HomeDirFollowsHomeThenTheUserDatabase) {
  const passwd* pw = getpwuid(getuid());
  {
    testing::ScopedEnv home("HOME", "/tmp/with-separator/");
    EXPECT_EQ(quick("home_dir").value, "/tmp/with-separator/");
    EXPECT_EQ(quick("home_dir", {{"path", 1}, {"anything", nullptr}}).value, "/tmp/with-separator/");
    EXPECT_EQ(quick("home_dir", Json::array()).value, "/tmp/with-separator/");
  }
  {
    testing::ScopedEnv home("HOME", "");
    EXPECT_EQ(quick("home_dir").value, std::string(pw->pw_dir));
  }
  {
    testing::ScopedEnv home("HOME", "/tmp/bad\xFF");
    EXPECT_EQ(quick("home_dir").value, "/tmp/bad\xEF\xBF\xBD");
  }
}

TEST_F(PlatformCommands, LinuxAnswers) {
  EXPECT_EQ(quick("platform").value, "linux");
  EXPECT_EQ(quick("has_full_disk_access").value, true);
  EXPECT_EQ(quick("open_full_disk_access_settings").value, nullptr);
  EXPECT_EQ(quick("is_translocated").value, false);
}

TEST(Translocation, CaseSensitiveSubstring) {
  EXPECT_TRUE(is_translocated_path("/private/var/folders/x/AppTranslocation/ABC/d/Zelvo.app/Contents/MacOS/corvel"));
  EXPECT_FALSE(is_translocated_path("/private/var/folders/x/apptranslocation/ABC/corvel"));
  EXPECT_FALSE(is_translocated_path("/Applications/AppTranslocation"));  // no closing separator
}

TEST_F(PlatformCommands, RevealChecksItsArgumentAndThatThePathIsThere) {
  Answer missing = quick("reveal_in_finder");
  EXPECT_EQ(missing.error,
            "invalid args `path` for command `reveal_in_finder`: command reveal_in_finder missing required key path");
  Answer nul = quick("reveal_in_finder", {{"path", std::string("/tmp\0/x", 7)}});
  EXPECT_EQ(nul.error, "invalid args `path` for command `reveal_in_finder`: path contains a NUL character");

  // Nothing is asked of the desktop for an item that is not there: the answer says so at once.
  testing::TempDir t;
  const std::string file = t.write("f", "x");
  for (const std::string& path : {t / "no-such-item", file + "/below-a-file", std::string()}) {
    EXPECT_EQ(quick("reveal_in_finder", {{"path", path}}).error, "Path does not exist: " + path);
  }
}

// The stand-in for the desktop's folder handler: this binary, started by the desktop library with
// the variable naming where it writes the arguments it was given, one a line.
const bool kRecordsOpen = [] {
  const char* log = std::getenv("ZELVO_TEST_RECORD_OPEN");
  if (!log) return false;
  std::ifstream cmdline("/proc/self/cmdline");
  std::string all((std::istreambuf_iterator<char>(cmdline)), {});
  std::string lines;
  std::size_t at = all.find('\0');  // past the program's own name
  while (at != std::string::npos && at + 1 < all.size()) {
    const std::size_t end = all.find('\0', at + 1);
    lines += all.substr(at + 1, end - at - 1) + "\n";
    at = end;
  }
  std::ofstream(std::string(log) + ".part") << lines;
  std::filesystem::rename(std::string(log) + ".part", log);  // whole when it appears
  std::_Exit(0);
}();

// A reveal in a desktop of the test's own (no bus, the folder handlers of `data` only), in a
// fresh process so the desktop library reads that desktop first: "ok" or "error " + the text.
const bool kRevealChild = [] {
  const char* path = std::getenv("ZELVO_TEST_REVEAL");
  if (!path) return false;
  Answer a = reveal_in_finder_command(Args("reveal_in_finder", Json{{"path", path}}));
  std::cout << (a.error.empty() ? "ok" : "error " + a.error) << std::flush;
  std::_Exit(0);
}();

std::string reveal_in_own_desktop(const testing::TempDir& desk, const std::string& path) {
  return testing::run_child([&] {
    ::setenv("XDG_DATA_HOME", (desk / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (desk / "system-data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (desk / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (desk / "system-config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (desk / "run").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + desk / "run/no-bus").c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("ZELVO_TEST_REVEAL", path.c_str(), 1);
    ::execl("/proc/self/exe", "commands_tests", static_cast<char*>(nullptr));
  }).out;
}

TEST(Reveal, WithoutAFileManagerTheFolderHandlerOpensTheContainingFolder) {
  testing::TempDir desk;
  for (const char* d : {"data/applications", "system-data", "config", "system-config", "run"}) desk.mkdir(d);
  ::chmod((desk / "run").c_str(), 0700);
  const std::string log = desk / "opened";
  const std::string self = *read_link("/proc/self/exe");
  desk.write("data/applications/zelvo-test-opener.desktop",
             "[Desktop Entry]\nType=Application\nName=Folder opener\nExec=/usr/bin/env \"ZELVO_TEST_RECORD_OPEN=" + log +
                 "\" \"" + self + "\" %f\nMimeType=inode/directory;\n");
  desk.write("config/mimeapps.list", "[Default Applications]\ninode/directory=zelvo-test-opener.desktop\n");
  const std::string item = desk.write("items/some file.txt", "x");

  EXPECT_EQ(reveal_in_own_desktop(desk, item), "ok");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(log) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(log);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), desk / "items" + "\n");
}

TEST(Reveal, WithNothingThatOpensFoldersTheAnswerSaysSo) {
  testing::TempDir desk;
  for (const char* d : {"data/applications", "system-data", "config", "system-config", "run"}) desk.mkdir(d);
  ::chmod((desk / "run").c_str(), 0700);
  // A handler for something else is no handler for folders.
  desk.write("data/applications/viewer.desktop",
             "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/bin/true %f\nMimeType=text/plain;\n");
  const std::string item = desk.write("items/a.txt", "x");
  EXPECT_EQ(reveal_in_own_desktop(desk, item),
            "error No application is set to open folders, so " + desk / "items" + " cannot be shown");
}

}  // namespace
}  // namespace zelvo
