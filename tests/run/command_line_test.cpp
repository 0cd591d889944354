// What each argument list asks of corvel and of zelvo-widget-host, decided without GTK.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_line.hpp"
#include "run/command_line.hpp"

namespace {

using Args = std::vector<std::string_view>;

// Refusals are one line on standard error, naming what was not understood, and nothing on standard
// output.
void expect_refused(const std::string& out, const std::string& err, int status, const std::string& line) {
  // Status 2 marks a refused command line, apart from the 0 of help and version.
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, line);
  // Exactly one newline means the refusal is a single line, which also proves any newline inside
  // the argument was escaped.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// A lone -- ends the options and leaves nothing after it, so it starts just as no arguments do,
// with nothing written to either stream.
TEST(CorvelCommandLine, StartsOnlyWithNoArgumentsOrAnEmptyListAfterTheEnd) {
  for (const Args& args : {Args{}, Args{"--"}}) {
    const auto line = zelvo::read_command_line(args);
    EXPECT_TRUE(line.start);
    EXPECT_EQ(line.out + line.err, "");
  }
}

// Arguments are read in order and the first that decides wins, so help or version before an
// unknown option still prints and ends with status zero.
TEST(CorvelCommandLine, HelpAndVersionArePrintedAndEndWithStatusZero) {
  const struct {
    Args args;
    std::string_view begins;
  } cases[] = {
      {{"--help"}, "Usage:\n  corvel [OPTION"},
      {{"-h"}, "Usage:\n  corvel [OPTION"},
      {{"--help", "--frob"}, "Usage:\n"},  // read in order: help decides before the unknown one
      {{"--version"}, "corvel (Zelvo) " ZELVO_VERSION "\n"},
      {{"--version", "--help"}, "corvel (Zelvo) " ZELVO_VERSION "\n"},
  };
  for (const auto& c : cases) {
    // The trace names the first argument in any failure; the guard keeps an empty list from being
    // indexed.
    SCOPED_TRACE(c.args.empty() ? "" : std::string(c.args[0]));
    const auto line = zelvo::read_command_line(c.args);
    EXPECT_FALSE(line.start);
    EXPECT_EQ(line.status, 0);
    EXPECT_TRUE(line.out.starts_with(c.begins)) << line.out;
    EXPECT_EQ(line.err, "");
  }
  // Version output is exactly one line naming the program, the product and the built version.
  EXPECT_EQ(zelvo::read_command_line(Args{"--version"}).out, "corvel (Zelvo) " ZELVO_VERSION "\n");
  const std::string help = zelvo::read_command_line(Args{"--help"}).out;
  // The help must at least name the product and list both options it accepts.
  for (const char* listed : {"Zelvo", "-h, --help", "--version"}) EXPECT_NE(help.find(listed), std::string::npos) << listed;
}

// Only the first argument not understood is reported, and anything after -- is an unexpected
// argument, never an option; control characters are written as backslash escapes, so the line
// stays one line and the terminal gets no control bytes.
TEST(CorvelCommandLine, AnythingElseIsNamedInOneLineAndEndsWithStatusTwo) {
  const struct {
    Args args;
    std::string line;
  } cases[] = {
      {{"--frob"}, "corvel: Unknown option --frob (see 'corvel --help')\n"},
      {{"-x"}, "corvel: Unknown option -x (see 'corvel --help')\n"},
      {{"--help=x"}, "corvel: Unknown option --help=x (see 'corvel --help')\n"},
      {{"--versions"}, "corvel: Unknown option --versions (see 'corvel --help')\n"},
      {{"--frob", "--help"}, "corvel: Unknown option --frob (see 'corvel --help')\n"},
      {{"--frob", "--bar"}, "corvel: Unknown option --frob (see 'corvel --help')\n"},
      {{"notes.txt"}, "corvel: Unexpected argument notes.txt (see 'corvel --help')\n"},
      {{"-"}, "corvel: Unexpected argument - (see 'corvel --help')\n"},
      {{"--", "--help"}, "corvel: Unexpected argument --help (see 'corvel --help')\n"},
      // Still one line, and nothing the terminal would act on.
      {{"--ve\nrsion"}, "corvel: Unknown option --ve\\nrsion (see 'corvel --help')\n"},
      {{"a\tb\x1b[2J\x7f"}, "corvel: Unexpected argument a\\tb\\x1b[2J\\x7f (see 'corvel --help')\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto line = zelvo::read_command_line(c.args);
    EXPECT_FALSE(line.start);
    expect_refused(line.out, line.err, line.status, c.line);
  }
}

using zelvo::widget_host::read_host_command_line;

// A value may follow as the next argument or after an equals sign, where only the first = splits;
// a repeated option keeps its last value, the next argument is a value even if it looks like an
// option, and a trailing -- is accepted. The second argument to the reader is the plugin used when
// none is given.
TEST(WidgetHostCommandLine, OptionsWithTheirValuesInEitherFormAndTheLastOfARepeatedOne) {
  const struct {
    Args args;
    std::string plugin, png, clock;
  } cases[] = {
      {{}, "default.so", "", ""},
      {{"--png", "out"}, "default.so", "out", ""},
      {{"--png=out"}, "default.so", "out", ""},
      {{"--png=a=b"}, "default.so", "a=b", ""},
      {{"--plugin", "p.so", "--png", "out"}, "p.so", "out", ""},
      {{"--plugin=p.so", "--clock=now"}, "p.so", "", "now"},
      {{"--clock", "now"}, "default.so", "", "now"},
      {{"--png", "a", "--png", "b"}, "default.so", "b", ""},
      {{"--png", "--help"}, "default.so", "--help", ""},  // a value is taken as it is, as GLib does
      {{"--png", "out", "--"}, "default.so", "out", ""},
  };
  for (const auto& c : cases) {
    // The trace joins the expected values so that a failing case can be told apart.
    SCOPED_TRACE(c.png + "|" + c.plugin + "|" + c.clock);
    const auto line = read_host_command_line(c.args, "default.so");
    ASSERT_TRUE(line.start) << line.err;
    EXPECT_EQ(line.out + line.err, "");
    EXPECT_EQ(line.options.plugin, c.plugin);
    EXPECT_EQ(line.options.png_dir, c.png);
    EXPECT_EQ(line.options.clock_file, c.clock);
  }
}

TEST(WidgetHostCommandLine, HelpAndVersionArePrintedAndEndWithStatusZero) {
  // Help ends reading even after a valid option with its value.
  for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--png", "out", "--help"}}) {
    const auto line = read_host_command_line(args, "default.so");
    EXPECT_FALSE(line.start);
    EXPECT_EQ(line.status, 0);
    EXPECT_TRUE(line.out.starts_with("Usage:\n  zelvo-widget-host [OPTION")) << line.out;
    EXPECT_EQ(line.err, "");
    // Options that take a value are listed in their long form with a DIR or PATH placeholder.
    for (const char* listed : {"-h, --help", "--png=DIR", "--plugin=PATH", "--version"}) {
      EXPECT_NE(line.out.find(listed), std::string::npos) << listed;
    }
    // The reader accepts this option, yet the help text must not show it.
    EXPECT_EQ(line.out.find("--clock"), std::string::npos) << "for tests only";
  }
  const auto line = read_host_command_line(Args{"--version"}, "default.so");
  EXPECT_FALSE(line.start);
  EXPECT_EQ(line.status, 0);
  EXPECT_EQ(line.out, "zelvo-widget-host (Zelvo) " ZELVO_VERSION "\n");
}

// An option that needs a value fails when the value is absent or empty in either form; a mistyped
// long option or an unknown short one is named, extra plain arguments and anything after -- are
// unexpected, and escapes apply as for corvel.
TEST(WidgetHostCommandLine, AnythingElseIsNamedInOneLineAndEndsWithStatusTwo) {
  const std::string see = " (see 'zelvo-widget-host --help')\n";
  const struct {
    Args args;
    std::string line;
  } cases[] = {
      {{"--png"}, "zelvo-widget-host: Missing argument for --png" + see},
      {{"--png", "out", "--plugin"}, "zelvo-widget-host: Missing argument for --plugin" + see},
      // An empty folder would read as no --png at all, and windows would open instead.
      {{"--png="}, "zelvo-widget-host: Missing argument for --png" + see},
      {{"--png", ""}, "zelvo-widget-host: Missing argument for --png" + see},
      {{"--clock="}, "zelvo-widget-host: Missing argument for --clock" + see},
      {{"--pngs", "out"}, "zelvo-widget-host: Unknown option --pngs" + see},
      {{"--frob"}, "zelvo-widget-host: Unknown option --frob" + see},
      {{"--frob", "--help"}, "zelvo-widget-host: Unknown option --frob" + see},
      {{"-p"}, "zelvo-widget-host: Unknown option -p" + see},
      {{"out"}, "zelvo-widget-host: Unexpected argument out" + see},
      {{"--png", "out", "extra"}, "zelvo-widget-host: Unexpected argument extra" + see},
      {{"--", "--png", "out"}, "zelvo-widget-host: Unexpected argument --png" + see},
      {{"--png\n", "out"}, "zelvo-widget-host: Unknown option --png\\n" + see},
      {{"\x1b]0;x\x07"}, "zelvo-widget-host: Unexpected argument \\x1b]0;x\\x07" + see},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto line = read_host_command_line(c.args, "default.so");
    EXPECT_FALSE(line.start);
    // Each refusal also clears start, so the host would not run.
    expect_refused(line.out, line.err, line.status, c.line);
  }
}

}  // namespace
