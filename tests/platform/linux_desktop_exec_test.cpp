// How a folder application's Exec line becomes the arguments it is started with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/desktop_exec.hpp"

namespace zelvo::desktop {
namespace {

// The fields feed the codes: %f and %F give the path, %u and %U give the URI, %c gives the name
// and %k gives the desktop file. %i and %d give nothing, and %% gives a literal percent. A line
// with no path code, or with one only inside quotes, gets the path appended last.
TEST(DesktopExec, LinesOfFolderApplications) {
  const ExecFields f{"/home/u/a b", "file:///home/u/a%20b", "Files", "/usr/share/applications/f.desktop"};
  using V = std::vector<std::string>;
  const struct {
    std::string_view exec;
    V argv;
  } cases[] = {
      {"nautilus --new-window %U", {"nautilus", "--new-window", "file:///home/u/a%20b"}},
      {"thunar %F", {"thunar", "/home/u/a b"}},
      {"pcmanfm", {"pcmanfm", "/home/u/a b"}},  // no code: the path goes last
      {"  \"/opt/my fm/bin/fm\"   --x=\"a \\\"q\\\" b\" %f ", {"/opt/my fm/bin/fm", "--x=a \"q\" b", "/home/u/a b"}},
      {"fm %i --name %c %k 100%% %d", {"fm", "--name", "Files", "/usr/share/applications/f.desktop", "100%", "/home/u/a b"}},
      {"fm --uri=%u", {"fm", "--uri=file:///home/u/a%20b"}},
      {"fm \"\" %", {"fm", "", "%", "/home/u/a b"}},
      {"fm \"%f\"", {"fm", "%f", "/home/u/a b"}},  // no code inside quotes
  };
  for (const auto& c : cases) {
    auto argv = exec_argv(c.exec, f);
    // The ASSERT stops at the first line that fails to parse and prints its error text.
    ASSERT_TRUE(argv) << c.exec << ": " << argv.error();
    EXPECT_EQ(*argv, c.argv) << c.exec;
  }
  EXPECT_EQ(exec_argv("fm \"open", f).error(), "its command line has an unclosed quote");
  EXPECT_EQ(exec_argv("  %i ", f).error(), "its command line is empty");
  // A line one byte longer than kExecMax is refused for its length.
  EXPECT_EQ(exec_argv(std::string(kExecMax + 1, 'a'), f).error(), "its command line is too long");
}

}  // namespace
}  // namespace zelvo::desktop
