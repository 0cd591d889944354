// The built programs answer --help, --version and a mistyped option as their command-line readers
// say, with no display to open, and their manual pages list the options their help lists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/child_process.hpp"
#include "host/command_line.hpp"
#include "run/command_line.hpp"
#include "support/temp_dir.hpp"

namespace {

using Args = std::vector<std::string_view>;

// With a home and a runtime folder of its own: a program that looks for its display sets up GTK
// first, whose GLib makes the cache folder of the home for want of a runtime folder.
zelvo::ProgramRun run_without_display(const std::string& program, const Args& args) {
  const zelvo::testing::TempDir home;
  const std::string runtime = home.mkdir("runtime");
  ::chmod(runtime.c_str(), 0700);
  std::vector<std::string> argv = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + home.path(),
                                   "XDG_CACHE_HOME=" + home.path() + "/.cache", "XDG_RUNTIME_DIR=" + runtime, program};
  argv.insert(argv.end(), args.begin(), args.end());
  auto run = zelvo::run_program(argv, {.timeout = std::chrono::seconds(60), .capture_stderr = true});
  EXPECT_TRUE(run) << run.error();
  return run ? *run : zelvo::ProgramRun{};
}

TEST(ProgramsCommandLine, AnswerWithoutADisplayAsTheirReadersSay) {
  for (const Args& args : {Args{"--help"}, Args{"--version"}, Args{"--frob"}}) {
    SCOPED_TRACE(std::string(args[0]));
    {
      const auto want = zelvo::read_command_line(args);
      const auto got = run_without_display(ZELVO_CORVEL, args);
      EXPECT_EQ(got.exit_code, want.status);
      EXPECT_EQ(got.out, want.out);
      EXPECT_EQ(got.err, want.err);
    }
    {
      const auto want = zelvo::widget_host::read_host_command_line(args, "");
      const auto got = run_without_display(ZELVO_WIDGET_HOST, args);
      EXPECT_EQ(got.exit_code, want.status);
      EXPECT_EQ(got.out, want.out);
      EXPECT_EQ(got.err, want.err);
    }
  }
  // The same surroundings without an option do need the display, so it is the options that did not.
  const auto started = run_without_display(ZELVO_CORVEL, {});
  EXPECT_EQ(started.exit_code, 101);
  EXPECT_NE(started.err.find("cannot open a display"), std::string::npos) << started.err;
}

// Options as `-h` and `--name`.
std::set<std::string> options_in(const std::string& text) {
  std::set<std::string> found;
  const std::regex option(R"((^|[\s,\[])(--?[a-z][a-z-]*))");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) found.insert((*it)[2]);
  return found;
}

// The option lines of the help: those below its section headings that begin with a hyphen.
std::string help_options(const std::string& help) {
  std::istringstream in(help.substr(help.find("Help Options:")));
  std::string heads;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("  -")) heads += line.substr(0, line.find("  ", 2)) + "\n";
  }
  return heads;
}

// The heads of the items (the line after each .TP) in the page's OPTIONS section: what the page
// lists, not what its prose mentions.
std::string page_options(const std::string& page_file) {
  std::ifstream in(std::string(ZELVO_PACKAGING_DIR) + "/" + page_file);
  EXPECT_TRUE(in) << page_file;
  std::string heads;
  bool in_options = false, head_next = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".SH ")) in_options = line == ".SH OPTIONS";
    if (in_options && head_next) {
      // The page writes a hyphen of an option as "\-".
      for (std::string::size_type at; (at = line.find("\\-")) != std::string::npos;) line.erase(at, 1);
      heads += line + "\n";
    }
    head_next = in_options && line == ".TP";
  }
  return heads;
}

TEST(ProgramsCommandLine, ManualPagesListTheOptionsTheHelpLists) {
  const std::string corvel_help = zelvo::read_command_line(Args{"--help"}).out;
  const std::string host_help = zelvo::widget_host::read_host_command_line(Args{"--help"}, "").out;
  EXPECT_EQ(options_in(page_options("corvel.1.in")), options_in(help_options(corvel_help)));
  EXPECT_EQ(options_in(page_options("zelvo-widget-host.1.in")), options_in(help_options(host_help)));
  EXPECT_EQ(options_in(help_options(host_help)), (std::set<std::string>{"-h", "--help", "--png", "--plugin", "--version"}));
}

}  // namespace
