#include <gtest/gtest.h>
#include <gio/gio.h>
#include <pwd.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "commands/dispatch.hpp"
#include "base/paths.hpp"
#include "commands/platform_commands.hpp"
#include "platform/desktop.hpp"
#include "support/answers.hpp"
#include "support/child_output.hpp"
#include "support/silent_bus.hpp"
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

// A reveal in a desktop of the test's own (the folder handlers of `data` only), in a fresh process
// so the desktop library reads that desktop first. It prints "answer ok" or "answer error " + the
// text, then runs the main loop until the reveal has ended: "ended ok" or "ended error " + why, and
// whether the loop went on turning meanwhile. Its standard error comes out with the rest.
const bool kRevealChild = [] {
  const char* path = std::getenv("ZELVO_TEST_REVEAL");
  if (!path) return false;
  ::dup2(1, 2);
  // How long the child waits for the reveal to end before it says it never did.
  const char* give_up = std::getenv("ZELVO_TEST_REVEAL_GIVE_UP_S");
  const unsigned give_up_s = give_up ? static_cast<unsigned>(std::atoi(give_up)) : 60;
  ::alarm(give_up_s + 5);  // a reveal that holds the thread ends the child, and the test fails instead of hanging
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int turns = 0;
  g_timeout_add(5, [](gpointer n) -> gboolean { ++*static_cast<int*>(n); return G_SOURCE_CONTINUE; }, &turns);
  g_timeout_add_seconds(
      give_up_s,
      [](gpointer l) -> gboolean {
        std::cout << "never ended\n" << std::flush;
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  desktop::RevealOptions options;
  if (const char* ms = std::getenv("ZELVO_TEST_REVEAL_BUS_WAIT_MS")) {
    options.bus_wait = std::chrono::milliseconds(std::atoi(ms));
  }
  options.ended = [&](const Result<Done>& r) {
    if (std::getenv("ZELVO_TEST_REVEAL_COUNT_TURNS")) {
      std::cout << (turns > 0 ? "the loop turned while waiting\n" : "the loop stood still\n");
    }
    std::cout << (r ? std::string("ended ok") : "ended error " + r.error()) << '\n' << std::flush;
    g_main_loop_quit(loop);
  };
  Result<Done> a = desktop::reveal_item(path, options);
  std::cout << (a ? std::string("answer ok") : "answer error " + a.error()) << '\n' << std::flush;
  if (a) g_main_loop_run(loop);
  std::_Exit(0);
}();

struct OwnDesktop {
  testing::TempDir desk;
  std::string opened = desk / "opened";  // what the folder handler was started with
  std::string shown = desk / "shown";    // what the file manager was asked to show

  OwnDesktop() {
    for (const char* d : {"data/applications", "system-data", "config", "system-config", "run", "services"}) desk.mkdir(d);
    ::chmod((desk / "run").c_str(), 0700);
  }
  void add_folder_handler() const {
    desk.write("data/applications/zelvo-test-opener.desktop",
               "[Desktop Entry]\nType=Application\nName=Folder opener\nExec=/usr/bin/env \"ZELVO_TEST_RECORD_OPEN=" +
                   opened + "\" \"" + *read_link("/proc/self/exe") + "\" %f\nMimeType=inode/directory;\n");
    desk.write("config/mimeapps.list", "[Default Applications]\ninode/directory=zelvo-test-opener.desktop\n");
  }
  // A session bus of the test's own that starts the stand-in file manager when asked.
  // `how`: "" shows the item, "--fail" answers with an error, "--silent" never answers.
  std::vector<std::string> own_bus(const std::string& how) const {
    desk.write("services/org.freedesktop.FileManager1.service",
               "[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=" + std::string(ZELVO_FILE_MANAGER) + " " +
                   shown + (how.empty() ? "" : " " + how) + "\n");
    desk.write("bus.conf", "<busconfig><type>session</type><listen>unix:abstract=" + testing::unique_socket_name() +
                               "</listen><auth>EXTERNAL</auth><servicedir>" + desk / "services" +
                               "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    return {"dbus-run-session", "--config-file=" + desk / "bus.conf", "--"};
  }
  // With the bus at `bus_address`, or (empty) the one `wrapper` starts around the child.
  std::string reveal(const std::string& path, const std::string& bus_address, std::vector<std::string> wrapper = {},
                     const char* bus_wait_ms = nullptr, const char* give_up_s = nullptr) const {
    const std::string self = *read_link("/proc/self/exe");
    return testing::run_child([&] {
      ::setenv("XDG_DATA_HOME", (desk / "data").c_str(), 1);
      ::setenv("XDG_DATA_DIRS", (desk / "system-data").c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (desk / "config").c_str(), 1);
      ::setenv("XDG_CONFIG_DIRS", (desk / "system-config").c_str(), 1);
      ::setenv("XDG_RUNTIME_DIR", (desk / "run").c_str(), 1);
      if (bus_address.empty()) {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
      } else {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_address.c_str(), 1);
      }
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::setenv("ZELVO_TEST_REVEAL", path.c_str(), 1);
      if (bus_wait_ms) {
        ::setenv("ZELVO_TEST_REVEAL_BUS_WAIT_MS", bus_wait_ms, 1);
        ::setenv("ZELVO_TEST_REVEAL_COUNT_TURNS", "1", 1);
      }
      if (give_up_s) ::setenv("ZELVO_TEST_REVEAL_GIVE_UP_S", give_up_s, 1);
      wrapper.push_back(self);
      std::vector<char*> argv;
      for (auto& a : wrapper) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
    }).out;
  }
};

std::string wait_for_file(const std::string& file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(Reveal, WithoutAFileManagerTheFolderHandlerOpensTheContainingFolder) {
  OwnDesktop d;
  d.add_folder_handler();
  const std::string item = d.desk.write("items/some file.txt", "x");
  EXPECT_EQ(d.reveal(item, "unix:abstract=" + testing::unique_socket_name()), "answer ok\nended ok\n");
  EXPECT_EQ(wait_for_file(d.opened), d.desk / "items" + "\n");
}

TEST(Reveal, WithNothingThatOpensFoldersItIsSaid) {
  OwnDesktop d;
  // A handler for something else is no handler for folders.
  d.desk.write("data/applications/viewer.desktop",
               "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/bin/true %f\nMimeType=text/plain;\n");
  const std::string item = d.desk.write("items/a.txt", "x");
  const std::string why = "no session bus (Could not connect: Connection refused); No application is set to "
                          "open folders, so " + d.desk / "items" + " cannot be shown";
  // The page has had its answer before this is known: standard error says it.
  EXPECT_EQ(d.reveal(item, "unix:abstract=" + testing::unique_socket_name()),
            "answer ok\ncould not reveal " + item + ": " + why + "\nended error " + why + "\n");
}

// A bus that takes the connection and never says a word: the answer comes at once, the loop goes
// on turning, and once the wait is over the folder is opened instead.
TEST(Reveal, ASilentBusHoldsNothing) {
  OwnDesktop d;
  d.add_folder_handler();
  const std::string item = d.desk.write("items/b.txt", "x");
  const testing::SilentBus bus;

  EXPECT_EQ(d.reveal(item, bus.address(), {}, "300"), "answer ok\nthe loop turned while waiting\nended ok\n");
  EXPECT_EQ(wait_for_file(d.opened), d.desk / "items" + "\n");
  // It was this bus that kept silent: the reveal had connected to it.
  EXPECT_TRUE(bus.was_connected());
}

// A file manager that the bus starts: shown when it can; when it cannot and nothing opens folders
// either, that is said, though the page was answered at once.
TEST(Reveal, AFileManagerThatFailsFallsBackToTheFolderAndSaysWhatItCouldNotDo) {
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "failing" : "showing");
    OwnDesktop d;
    const std::string item = d.desk.write("items/c.txt", "x");
    const std::string uri = "file://" + d.desk / "items/c.txt";
    const std::string out = d.reveal(item, "", d.own_bus(failing ? "--fail" : ""));
    if (!failing) {
      EXPECT_EQ(out, "answer ok\nended ok\n");
    } else {
      const std::string why = "the file manager did not show it (the stand-in shows nothing); No application is set "
                              "to open folders, so " + d.desk / "items" + " cannot be shown";
      EXPECT_EQ(out, "answer ok\ncould not reveal " + item + ": " + why + "\nended error " + why + "\n");
    }
    EXPECT_EQ(wait_for_file(d.shown), uri + "\n");
  }
}

// A file manager that takes the call and never answers: the reveal's own bound ends the wait, as
// the options give it (15 s), well before the bus's default of 25 s, after which the child would
// have given up and said that the reveal never ended.
TEST(Reveal, AFileManagerThatNeverAnswersIsWaitedForOnlyAsLongAsTheRevealsBound) {
  OwnDesktop d;
  const std::string item = d.desk.write("items/d.txt", "x");
  const std::string out = d.reveal(item, "", d.own_bus("--silent"), nullptr, "22");
  const std::string why = "the file manager did not answer within 15 s; No application is set to open folders, so " +
                          d.desk / "items" + " cannot be shown";
  EXPECT_EQ(out, "answer ok\ncould not reveal " + item + ": " + why + "\nended error " + why + "\n");
  // It was asked, and kept silent.
  EXPECT_EQ(wait_for_file(d.shown), "file://" + d.desk / "items/d.txt" + "\n");
}

}  // namespace
}  // namespace zelvo
