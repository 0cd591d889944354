#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/macos/open_command.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::macos {
namespace {

using Argv = std::vector<std::string>;

TEST(MacOpenCommands, ArgumentListsAreFixed) {
  EXPECT_EQ(settings_argv(),
            (Argv{"open", "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"}));
  EXPECT_EQ(reveal_argv("/Users/a/file"), (Argv{"open", "-R", "/Users/a/file"}));
  EXPECT_EQ(reveal_argv("/no/such \"quoted\" path"), (Argv{"open", "-R", "/no/such \"quoted\" path"}));
  // An option-looking path cannot become an option of `open`.
  EXPECT_EQ(reveal_argv("-a Terminal"), (Argv{"open", "-R", "./-a Terminal"}));
}

TEST(MacFullDiskAccessProbe, ProbesInOrderAgainstTheHome) {
  EXPECT_FALSE(probe_full_disk_access(std::nullopt));

  testing::TempDir home;
  EXPECT_FALSE(probe_full_disk_access(home.path()));

  home.mkdir("Library/Mail");
  EXPECT_TRUE(probe_full_disk_access(home.path()));  // the last probe alone suffices

  testing::TempDir tcc_only;
  tcc_only.write("Library/Application Support/com.apple.TCC/TCC.db", "db");
  EXPECT_TRUE(probe_full_disk_access(tcc_only.path()));

  // A plain file where a folder is expected does not count as listable.
  testing::TempDir files_only;
  files_only.write("Library/Safari", "not a folder");
  EXPECT_FALSE(probe_full_disk_access(files_only.path()));
}

TEST(MacFullDiskAccessProbe, AFifoInPlaceOfTheDatabaseDoesNotHang) {
  testing::TempDir home;
  std::string db = home.mkdir("Library/Application Support/com.apple.TCC") + "/TCC.db";
  ASSERT_EQ(mkfifo(db.c_str(), 0600), 0);
  EXPECT_TRUE(probe_full_disk_access(home.path()));  // opened non-blocking, then closed
}

}  // namespace
}  // namespace zelvo::macos
