// The window comes up whatever the surroundings the application starts in: a temporary folder it
// cannot use, or a session bus that takes the connection and never answers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "e2e/harness.hpp"
#include "support/private_mounts.hpp"
#include "support/silent_bus.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {
namespace {

const std::string kOut = std::string(ZELVO_BUILD_DIR) + "/e2e";

// The page is up once it has drawn its views with the wording for the platform's answer.
constexpr const char* kPageShown = R"JS(
const trigger = document.querySelector('.search-trigger');
return document.documentElement.classList.contains('platform-linux') && !!trigger;
)JS";

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A program that starts the application with TMPDIR set to `tmpdir`, on a small file system of its
// own mounted there (read-only, or filled to its last page) when `mount` names one: in a mount
// namespace of its own, so the mount ends with it.
std::string starter(const testing::TempDir& tools, const std::string& tmpdir, const std::string& mount) {
  std::string script = "#!/bin/sh\n";
  if (mount == "read-only") {
    script += "exec unshare --mount --propagation private sh -c 'mount -t tmpfs -o ro,size=64k tmpfs \"$0\" && "
              "TMPDIR=\"$0\" exec \"$@\"' '" + tmpdir + "' '" + automation_executable() + "' \"$@\"\n";
  } else if (mount == "full") {
    script += "exec unshare --mount --propagation private sh -c 'mount -t tmpfs -o size=64k tmpfs \"$0\" && "
              "{ cat /dev/zero > \"$0/filler\" 2>/dev/null; TMPDIR=\"$0\" exec \"$@\"; }' '" + tmpdir + "' '" +
              automation_executable() + "' \"$@\"\n";
  } else {
    script += "TMPDIR='" + tmpdir + "' exec '" + automation_executable() + "' \"$@\"\n";
  }
  const std::string path = tools.write("start", script);
  ::chmod(path.c_str(), 0755);
  return path;
}

struct UnusableTmpdir {
  const char* name;
  const char* tmpdir;  // as it is when absolute or `relative`, else inside the test's folder
  const char* mount;   // "", "read-only" or "full"
  bool relative = false;
};

void PrintTo(const UnusableTmpdir& c, std::ostream* os) { *os << c.name << " (" << c.tmpdir << ")"; }

class UnusableTemporaryFolder : public ::testing::TestWithParam<UnusableTmpdir> {};

// Another folder stands in for it (the page's content filter is compiled there), the window shows
// the page, and standard error says once which folder could not be used.
TEST_P(UnusableTemporaryFolder, StillShowsThePageAndSaysSoOnce) {
  const UnusableTmpdir& c = GetParam();
  testing::TempDir home, tools;
  const std::string tmpdir = c.tmpdir[0] == '/' || c.relative ? c.tmpdir : tools / c.tmpdir;
  if (*c.mount) {
    tools.mkdir(c.tmpdir);
    if (!testing::in_private_mounts([] { return std::string(); })) GTEST_SKIP() << "this machine lets the test make no mounts";
  }
  const std::string log = kOut + "/UnusableTmpdir-" + c.name;
  std::filesystem::create_directories(kOut);
  std::filesystem::remove(log + "-app.log");
  {
    AppSession session(home.path(), home.write("dialog-answers"), log, {}, starter(tools, tmpdir, c.mount));
    ASSERT_EQ(wait_in_page(*session.wd, kPageShown), true);
  }
  const std::string said = file_text(log + "-app.log");
  EXPECT_EQ(count_of(said, "the temporary folder "), 1u) << said;
  EXPECT_NE(said.find("the temporary folder " + tmpdir + " cannot be used ("), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Startup, UnusableTemporaryFolder,
                         ::testing::Values(UnusableTmpdir{"Missing", "missing", ""},
                                           UnusableTmpdir{"Relative", "tmp", "", true},
                                           UnusableTmpdir{"Proc", "/proc", ""},
                                           UnusableTmpdir{"ReadOnly", "read-only", "read-only"},
                                           UnusableTmpdir{"Full", "full", "full"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A session bus that takes the connection and never says a word from the very start: the toolkit
// would wait on it for good while it starts. The run goes without the bus, says so, and shows the
// page.
TEST(Startup, ASessionBusSilentFromTheStartStillShowsThePage) {
  testing::TempDir home, tools;
  const testing::SilentBus bus;
  // The harness's session bus is set for the application by dbus-run-session: this one is put in
  // its place just before the application starts.
  const std::string app = tools.write("app", "#!/bin/sh\nDBUS_SESSION_BUS_ADDRESS='" + bus.address() +
                                                 "' exec '" + automation_executable() + "' \"$@\"\n");
  ::chmod(app.c_str(), 0755);
  const std::string log = kOut + "/SilentBusFromTheStart";
  std::filesystem::create_directories(kOut);
  std::filesystem::remove(log + "-app.log");
  {
    AppSession session(home.path(), home.write("dialog-answers"), log, {}, app);
    ASSERT_EQ(wait_in_page(*session.wd, kPageShown), true);
    // And its commands are answered.
    EXPECT_EQ(call_in_page(*session.wd, "platform")["value"], "linux");
  }
  EXPECT_TRUE(bus.was_connected()) << "the bus was asked";
  const std::string said = file_text(log + "-app.log");
  EXPECT_EQ(count_of(said, "the session bus (" + bus.address() + ") did not answer within 3 s: running without it"), 1u)
      << said;
}

}  // namespace
}  // namespace zelvo::e2e
