/*
 * These tests check the Finder route to the Trash. A path is escaped into an AppleScript string
 * literal, placed in a Finder delete statement and passed to osascript after -e. The exit code,
 * signal or start failure then becomes success or a refusal text. The fixture puts a shell script
 * named osascript first on PATH, which records its arguments and answers with a chosen status and
 * standard error.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/removal/macos/trash_command.hpp"
#include "support/refusals.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::macos {
namespace {

using Argv = std::vector<std::string>;

TEST(MacTrashStatement, EscapesWhatCouldEndTheLiteral) {
  // Only a double quote and a backslash get a backslash. A newline, valid multi-byte UTF-8 and a
  // literal % pass through. Each byte outside a valid UTF-8 sequence becomes %XX in capital hex,
  // and a valid sequence after it is kept.
  struct Case {
    std::string path;
    std::string literal;
  } cases[] = {
      {"/Users/a/report.pdf", "/Users/a/report.pdf"},
      {"/Users/a/say \"hi\".txt", "/Users/a/say \\\"hi\\\".txt"},
      {"/Users/a/back\\slash", "/Users/a/back\\\\slash"},
      // A name that tries to close the literal and add a statement stays one literal.
      {"/x\" } & do shell script \"rm -rf ~\" & { \"", "/x\\\" } & do shell script \\\"rm -rf ~\\\" & { \\\""},
      {"/Users/a/two\nlines", "/Users/a/two\nlines"},
      {"/Users/a/caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x81", "/Users/a/caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x81"},
      {"/a/\xFF\xFE" "b", "/a/%FF%FEb"},
      {"/a/\xE2\x82" "A", "/a/%E2%82A"},       // a cut-off sequence, then a plain letter
      {"/a/\xC0\xAF", "/a/%C0%AF"},            // overlong form of "/"
      {"/a/\xED\xA0\x80", "/a/%ED%A0%80"},     // a lone surrogate
      {"/a/\x80\xC3\xA9", "/a/%80\xC3\xA9"},   // a stray continuation byte before a valid one
      {"/a/100%", "/a/100%"},
  };
  for (const auto& c : cases) EXPECT_EQ(applescript_path_literal(c.path), c.literal) << c.path;

  EXPECT_EQ(finder_trash_statement("/Users/a/say \"hi\""),
            "tell application \"Finder\" to delete { POSIX file \"/Users/a/say \\\"hi\\\"\" }");
  // The whole statement is one argument after -e, so no shell splits it.
  EXPECT_EQ(finder_trash_argv("/Users/a/f"),
            (Argv{"osascript", "-e", "tell application \"Finder\" to delete { POSIX file \"/Users/a/f\" }"}));
}

TEST(MacTrashStatement, OutcomeOfTheRun) {
  // A zero exit is success. Otherwise the refusal quotes the exit code, or the signal when the
  // code is -1, followed by standard error with non-UTF-8 bytes replaced by U+FFFD. A run that
  // never started quotes the start error instead.
  EXPECT_TRUE(finder_trash_outcome(ProgramRun{0, 0, false, "", ""}));

  auto refused = finder_trash_outcome(ProgramRun{1, 0, false, "", "execution error: gone (-1728)\n"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(testing::shown(refused),
            "Could not move to the Trash: the script failed (code 1): The AppleScript exited with "
            "error. stderr: execution error: gone (-1728)\n");

  auto killed = finder_trash_outcome(ProgramRun{-1, 9, false, "", "bad \xFF"});
  ASSERT_FALSE(killed);
  EXPECT_EQ(testing::shown(killed),
            "Could not move to the Trash: the script failed (signal 9): The AppleScript exited with "
            "error. stderr: bad \xEF\xBF\xBD");

  auto missing = finder_trash_outcome(Result<ProgramRun>(Error{"No such file or directory (os error 2)"}));
  ASSERT_FALSE(missing);
  EXPECT_EQ(testing::shown(missing),
            "Could not move to the Trash: osascript could not be started: No such file or directory (os error 2)");
}

// A stand-in `osascript` first on PATH: records its arguments (NUL-separated, so a newline in the
// statement survives) and exits with the status and standard error the test leaves for it.
class StandInOsascript : public ::testing::Test {
 protected:
  testing::TempDir bin;
  testing::TempDir items;
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // This is declared after bin, so bin's path exists when it is put ahead of the old PATH.
  testing::ScopedEnv path_env{"PATH", (bin.path() + ":" + old_path).c_str()};

  void SetUp() override {
    // The script writes each argument plus a NUL to args beside itself, echoes the stderr file and
    // exits with the status file. chmod makes it runnable, and answer(0, "") starts every test
    // from a success.
    std::string script = bin.write("osascript",
                                   "#!/bin/sh\n"
                                   "here=$(dirname \"$0\")\n"
                                   "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$here/args\"\n"
                                   "cat \"$here/stderr\" >&2\n"
                                   "exit $(cat \"$here/status\")\n");
    ::chmod(script.c_str(), 0755);
    answer(0, "");
  }

  void answer(int status, const std::string& err) {
    bin.write("status", std::to_string(status));
    bin.write("stderr", err);
  }

  std::optional<Argv> recorded() {
    std::ifstream in(bin / "args", std::ios::binary);
    // No args file means the script never ran.
    if (!in) return std::nullopt;
    Argv args;
    for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
    // The file is removed after reading, so the next call only sees a newer run.
    std::filesystem::remove(bin / "args");
    return args;
  }

  // Expected paths are resolved the same way the move resolves them; realpath allocates its
  // result, hence free.
  std::string real(const std::string& path) {
    std::unique_ptr<char, decltype(&::free)> r(::realpath(path.c_str(), nullptr), &::free);
    return r.get();
  }
};

TEST_F(StandInOsascript, RunsTheStatementForTheResolvedItem) {
  std::string item = items.write("say \"hi\" \\ now\nthen", "x");
  auto moved = move_to_trash_with_finder(items / "." + "/say \"hi\" \\ now\nthen");
  ASSERT_TRUE(moved) << testing::shown(moved);
  // The "." is gone and the parent is resolved, while the name is only escaped. The list starts at
  // -e because $@ leaves out the program name.
  const std::string resolved = real(items.path()) + "/say \\\"hi\\\" \\\\ now\nthen";
  EXPECT_EQ(recorded(),
            (Argv{"-e", "tell application \"Finder\" to delete { POSIX file \"" + resolved + "\" }"}));
}

TEST_F(StandInOsascript, AFailedScriptIsAFailedMove) {
  std::string item = items.write("kept", "x");
  answer(1, "execution error: Finder got an error: Can't get file. (-1728)\n");
  auto moved = move_to_trash_with_finder(item);
  ASSERT_FALSE(moved);
  EXPECT_EQ(testing::shown(moved),
            "Could not move to the Trash: the script failed (code 1): The AppleScript exited with "
            "error. stderr: execution error: Finder got an error: Can't get file. (-1728)\n");
  // A failed script leaves the item in place.
  EXPECT_TRUE(std::filesystem::exists(item));
}

TEST_F(StandInOsascript, NothingRunsForTheRootOrAnUnresolvableParent) {
  // The root, a path resolving to the root and an item whose parent is gone are all refused before
  // osascript starts.
  for (std::string path : {std::string("/"), std::string("/a/.."), items / "gone/item"}) {
    EXPECT_FALSE(move_to_trash_with_finder(path)) << path;
    EXPECT_EQ(recorded(), std::nullopt) << path;
  }
}

TEST(MacTrashRun, AMissingOsascriptIsReported) {
  testing::TempDir empty;
  testing::TempDir items;
  std::string item = items.write("kept", "x");
  // A PATH holding only an empty folder makes the start fail with ENOENT, which the refusal
  // quotes.
  testing::ScopedEnv path_env("PATH", empty.path().c_str());
  auto moved = move_to_trash_with_finder(item);
  ASSERT_FALSE(moved);
  EXPECT_EQ(testing::shown(moved),
            "Could not move to the Trash: osascript could not be started: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace zelvo::macos
