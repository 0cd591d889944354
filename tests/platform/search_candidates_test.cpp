// The reader of NUL-separated candidate paths, the mdfind command line, and the whole
// spawn-and-read path through a stand-in mdfind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/macos/search_candidates_command.hpp"
#include "platform/search_candidates.hpp"
#include "support/temp_dir.hpp"

namespace zelvo {
namespace {

using Paths = std::vector<std::string>;
using namespace std::string_literals;

Candidates read_all(std::string_view bytes, std::string_view scope = {}, std::size_t piece = 0) {
  CandidateReader reader(scope);
  if (piece == 0) {
    reader.feed(bytes);
  } else {
    for (std::size_t i = 0; i < bytes.size(); i += piece) {
      if (!reader.feed(bytes.substr(i, piece))) break;
    }
  }
  return reader.finish();
}

// Each case runs whole and in pieces of 1, 2 and 3 bytes, so every NUL lands at the start, middle
// and end of a piece and the split must not depend on where a piece ends.
TEST(CandidateReader, SplitsOnNulOnlyWhereverThePiecesEnd) {
  struct Case {
    std::string bytes;
    Paths paths;
  } cases[] = {
      {"/a\0/b\0"s, {"/a", "/b"}},
      {"/a\0\0\0/b"s, {"/a", "/b"}},  // empty entries skipped; an unterminated last one counts
      {"\0"s, {}},
      {""s, {}},
      // A newline is part of a name: the crafted name stays one candidate, never "/etc/passwd".
      {"/x/evil\n/etc/passwd\0/x/b\r\n\0"s, {"/x/evil\n/etc/passwd", "/x/b\r\n"}},
      // Not valid UTF-8: the page could not name it back exactly, so it is left out, and the
      // reading goes on.
      {"/x/\xFF\0/x/caf\xC3\xA9\0/x/\xC3\0"s, {"/x/caf\xC3\xA9"}},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {0, 1, 2, 3}) EXPECT_EQ(read_all(c.bytes, {}, piece).paths, c.paths) << piece;
  }
}

TEST(CandidateReader, NoEntryPastThePathLimitIsKeptOrHeld) {
  // The longest path kept is exactly kCandidatePathMax bytes: one slash plus kCandidatePathMax - 1
  // letters. Adding "b" makes it one byte too long.
  const std::string longest = "/" + std::string(kCandidatePathMax - 1, 'a');
  const std::string past = longest + "b";
  struct Case {
    const char* what;
    std::string bytes;
    Paths paths;
  } cases[] = {
      {"the longest path", longest + "\0/b\0"s, {longest, "/b"}},
      {"one byte past it", past + "\0/b\0"s, {"/b"}},
      {"far past it, then more", "/" + std::string(3 << 20, 'x') + "\0/b\0/c"s, {"/b", "/c"}},
      {"unterminated at the end", "/b\0"s + past, {"/b"}},
      {"two in a row", past + "\0"s + past + "\0/c\0"s, {"/c"}},
  };
  for (const auto& c : cases) {
    // A piece of kCandidatePathMax bytes puts a piece boundary right at the limit. 65536 feeds
    // large blocks, and 0 feeds everything at once.
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}, kCandidatePathMax, std::size_t{65536}}) {
      // The 3 MiB case alone exceeds 100000 bytes, so only that case skips one-byte feeding.
      if (piece == 1 && c.bytes.size() > 100000) continue;  // a byte at a time adds nothing there
      EXPECT_EQ(read_all(c.bytes, {}, piece).paths, c.paths) << c.what << ", pieces of " << piece;
    }
  }
  // Output without a NUL is never held past the limit, however long it runs.
  CandidateReader reader;
  const std::string mebibyte(1 << 20, 'z');
  // 64 MiB in total goes in without a separator. After each MiB, held() must still be at most the
  // limit, so the overlong run is counted rather than buffered.
  for (int i = 0; i < 64; ++i) {
    reader.feed(mebibyte);
    ASSERT_LE(reader.held(), kCandidatePathMax) << "after " << i + 1 << " MiB without a NUL";
  }
  // The leading NUL ends the overlong run, which is dropped whole. Only the next entry survives.
  reader.feed("\0/after\0"s);
  EXPECT_EQ(reader.finish().paths, Paths{"/after"});
}

// numbered(2) gives "/r/f0\0/r/f1\0". Each entry ends in a NUL, so none is left unterminated.
std::string numbered(int n, std::string_view under = "/r") {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(under) + "/f" + std::to_string(i) + '\0';
  return out;
}

TEST(CandidateReader, CapAndTruncationAtTheEdge) {
  struct Case {
    int printed;
    std::size_t kept;
    bool truncated;
  } cases[] = {{3999, 3999, false}, {4000, 4000, true}, {4001, 4000, true}};
  for (const auto& c : cases) {
    auto got = read_all(numbered(c.printed), {}, 7);
    EXPECT_EQ(got.paths.size(), c.kept) << c.printed;
    EXPECT_EQ(got.truncated, c.truncated) << c.printed;
    // The last kept entry is number kept - 1, so the first entries in printed order are the ones
    // kept.
    EXPECT_EQ(got.paths.back(), "/r/f" + std::to_string(c.kept - 1));
  }
  CandidateReader reader;
  // feed returns false as soon as one feed reaches the cap, which is what lets read_all stop
  // early.
  EXPECT_FALSE(reader.feed(numbered(4000))) << "nothing more is wanted once the cap is reached";
}

TEST(CandidateReader, ScopeKeepsWhatIsAtOrBelowComponentByComponent) {
  const std::string out = "/home/u\0/home/u/a\0/home/ux/b\0/home\0//home//u/./c\0/home/u/../v\0rel/home/u/d\0"s;
  // Comparison is by component: "/home/ux/b" is rejected because "ux" is not "u". Doubled slashes
  // and "." are ignored. ".." is not resolved, so "/home/u/../v" stays in the scope.
  EXPECT_EQ(read_all(out, "/home/u").paths, (Paths{"/home/u", "/home/u/a", "//home//u/./c", "/home/u/../v"}));
  EXPECT_EQ(read_all(out, "/home/u/").paths, read_all(out, "/home/u").paths);
  // The root keeps every entry except "rel/home/u/d", the only relative one.
  EXPECT_EQ(read_all(out, "/").paths.size(), 6u) << "everything absolute is below the root";
  EXPECT_TRUE(read_all(out, "home/u").paths.empty()) << "a relative scope names no indexed place";

  // The cap counts kept candidates: 4000 outside the scope do not end the reading.
  auto got = read_all(numbered(4500, "/other") + numbered(10, "/home/u"), "/home/u");
  // The 4500 entries outside the scope come first, yet all 10 in the scope are kept.
  EXPECT_EQ(got.paths.size(), 10u);
  EXPECT_FALSE(got.truncated);
}

// Matching is case-insensitive and only in the final component. "settings.ini" and "notes" fail
// even though their parents match, and the trailing slash of "/h/myConfig/" leaves an empty final
// component. "ueber" shows that ü is not spelled out, and "a*b" is matched literally, not as a
// pattern.
TEST(CandidateReader, ANamePartKeepsOnlyEntriesWhoseFinalComponentHoldsIt) {
  const struct {
    const char* part;
    Paths entries, kept;
  } cases[] = {
      {"conf",
       {"/h/.config", "/h/.config/app/settings.ini", "/h/.config/app/appconf", "/h/CONF.txt", "/h/myConfig/"},
       {"/h/.config", "/h/.config/app/appconf", "/h/CONF.txt"}},
      {"\xC3\xBC" "ber",  // über, against Über and ÜBER
       {"/h/\xC3\x9C" "bersicht/notes", "/h/\xC3\x9C" "BER.txt", "/h/ueber"},
       {"/h/\xC3\x9C" "BER.txt"}},
      {"INDEX", {"/h/index.html", "/h/\xC4\xB1ndex"}, {"/h/index.html"}},  // dotless ı is no i
      {"a*b", {"/h/a*b.txt", "/h/axb.txt"}, {"/h/a*b.txt"}},
      {"x", {"/h/x\xFF", "/h/plainx"}, {"/h/plainx"}},  // not UTF-8: never kept
  };
  for (const auto& c : cases) {
    std::string out;
    for (const auto& e : c.entries) out += e + '\0';
    CandidateReader reader("/h", {}, c.part);
    reader.feed(out);
    EXPECT_EQ(reader.finish().paths, c.kept) << c.part;
  }
}

TEST(MdfindCommand, ArgumentsAsGivenWithNulSeparation) {
  // With an empty scope, -onlyin is left out. The query always travels as one argument after
  // -name, unchanged even when it starts with "-" or holds shell characters.
  EXPECT_EQ(macos::mdfind_argv("holiday pics", ""), (Paths{"mdfind", "-0", "-name", "holiday pics"}));
  EXPECT_EQ(macos::mdfind_argv("-x; rm *", "/Users/a b"),
            (Paths{"mdfind", "-0", "-onlyin", "/Users/a b", "-name", "-x; rm *"}));
}

// A stand-in mdfind on PATH, printing what the test put in its output file.
class StandInMdfind : public ::testing::Test {
 protected:
  // The script writes each argument it received, one per line, to ../args, then replaces itself
  // with cat of ../out. This way a test controls the output and can check the command line.
  void SetUp() override {
    bin_ = dir_.mkdir("bin");
    auto script = dir_.write("bin/mdfind", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/../args\"\n"
                                           "exec cat \"$(dirname \"$0\")/../out\"\n");
    ::chmod(script.c_str(), 0755);
    path_.emplace("PATH", (bin_ + ":/usr/bin:/bin").c_str());
  }
  std::string args() {
    std::ifstream in(dir_ / "args");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing::TempDir dir_;
  std::string bin_;
  std::optional<testing::ScopedEnv> path_;
};

TEST_F(StandInMdfind, RunsAndReadsTheNulSeparatedOutput) {
  dir_.write("out", "/Users/a/x.txt\0/Users/a/evil\n/etc/passwd\0\0/Users/a/y"s);
  auto got = read_candidates(macos::mdfind_argv("x", "/Users/a"), {});
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->paths, (Paths{"/Users/a/x.txt", "/Users/a/evil\n/etc/passwd", "/Users/a/y"}));
  EXPECT_FALSE(got->truncated);
  // "$@" excludes argv[0], so "mdfind" itself does not appear.
  EXPECT_EQ(args(), "-0\n-onlyin\n/Users/a\n-name\nx\n");
}

TEST_F(StandInMdfind, EndlessOutputIsCutAtTheCap) {
  // A script that prints forever: the call must still return, with exactly the cap kept.
  auto script = dir_.write("bin/mdfind", "#!/bin/sh\nwhile :; do printf '/r/f\\0'; done\n");
  ::chmod(script.c_str(), 0755);
  auto got = read_candidates(macos::mdfind_argv("f", ""), {});
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->paths.size(), kCandidateCap);
  EXPECT_TRUE(got->truncated);
}

TEST_F(StandInMdfind, AnIndexThatHangsIsCutAtItsDeadlineAndNeverAnsweredAsComplete) {
  using std::chrono::seconds;
  // Two paths and the start of a third, then nothing more.
  auto script = dir_.write("bin/mdfind", "#!/bin/sh\nprintf '/r/a\\0/r/b\\0/r/b-cut'\nexec sleep 60\n");
  ::chmod(script.c_str(), 0755);
  // With a one-second deadline, the two complete paths are returned and the unterminated
  // "/r/b-cut" is dropped.
  auto got = read_candidates(macos::mdfind_argv("f", ""), {}, false, seconds(1));
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->paths, (Paths{"/r/a", "/r/b"})) << "a path cut short may name another item";
  EXPECT_TRUE(got->truncated);

  script = dir_.write("bin/mdfind", "#!/bin/sh\nexec sleep 60\n");
  // A child that prints nothing before the deadline yields an error, not an empty success.
  got = read_candidates(macos::mdfind_argv("f", ""), {}, false, seconds(1));
  ASSERT_FALSE(got) << "silence is no answer, not \"nothing matches\"";
  EXPECT_EQ(got.error(), "Could not run mdfind: no answer within 1 s");
}

TEST_F(StandInMdfind, ProgramThatCannotRunAndArgumentsThatCannotBePassed) {
  ::unlink((bin_ + "/mdfind").c_str());
  // With PATH holding only the emptied bin directory, no mdfind can be found, and the OS error
  // text is passed through.
  testing::ScopedEnv only_bin("PATH", bin_.c_str());
  auto missing = read_candidates(macos::mdfind_argv("x", ""), {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Could not run mdfind: No such file or directory (os error 2)");

  // An argument holding a NUL cannot be passed as a C string to the child, so the run fails with
  // EINVAL instead of passing a shortened query.
  auto nul = read_candidates(macos::mdfind_argv("a\0b"s, ""), {});
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error(), "Could not run mdfind: Invalid argument (os error 22)");
}

}  // namespace
}  // namespace zelvo
