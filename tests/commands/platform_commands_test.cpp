#include <gtest/gtest.h>
#include <gio/gio.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "commands/dispatch.hpp"
#include "commands/platform_commands.hpp"
#include "support/answers.hpp"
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

TEST_F(PlatformCommands, RevealChecksItsArgumentAndAnswersNullAtOnce) {
  Answer missing = quick("reveal_in_finder");
  EXPECT_EQ(missing.error,
            "invalid args `path` for command `reveal_in_finder`: command reveal_in_finder missing required key path");
  Answer nul = quick("reveal_in_finder", {{"path", std::string("/tmp\0/x", 7)}});
  EXPECT_EQ(nul.error, "invalid args `path` for command `reveal_in_finder`: path contains a NUL character");

  // No session bus and no file manager here: still null at once, and the late callbacks run
  // without harm.
  testing::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zelvo-bus");
  testing::ScopedEnv display("DISPLAY", nullptr);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(quick("reveal_in_finder", {{"path", "/no/such/item-" + std::to_string(i)}}).value, nullptr);
  }
  auto deadline = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
  while (g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
}

}  // namespace
}  // namespace zelvo
