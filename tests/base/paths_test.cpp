/*
 * Table-driven checks of the path helpers, which are given path strings; each loop puts its input
 * into the failure message so a failing row names itself, and home_folder is checked against the
 * running user's password entry.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "base/paths.hpp"
#include "support/temp_dir.hpp"

namespace zelvo {
namespace {

TEST(FinalComponent, KeepsTheMeaningsTheWalksUse) {
  struct Case {
    const char* path;
    std::optional<std::string_view> name;
  } cases[] = {
      {"/a/b", "b"},         {"/a/b/", "b"},     {"/a/b//", "b"},  {"/a/b/.", "b"},
      {"b", "b"},            {"./b", "b"},       {"/", std::nullopt}, {"//", std::nullopt},
      {".", std::nullopt},   {"", std::nullopt}, {"/a/..", std::nullopt}, {"a/../b", "b"},
      {"/a/.hidden", ".hidden"},
  };
  // Trailing slashes and a trailing '.' are passed over, so "/a/b/." gives "b"; a path that is a
  // root, is empty, is '.' or ends in '..' has no name and gives nullopt.
  for (const auto& c : cases) EXPECT_EQ(final_component(c.path), c.name) << c.path;
}

TEST(JoinPath, ExactlyOneSeparator) {
  EXPECT_EQ(join_path("/home/u", "x"), "/home/u/x");
  EXPECT_EQ(join_path("/home/u/", "x"), "/home/u/x");
  EXPECT_EQ(join_path("/", "x"), "/x");
  EXPECT_EQ(join_path("", "x"), "x");
  // An absolute second part replaces the first rather than being appended.
  EXPECT_EQ(join_path("/a", "/abs"), "/abs");
  EXPECT_EQ(join_path("/a", "b/c"), "/a/b/c");
}

// Every loop that climbs a path with enclosing_folder ends: each step is strictly shorter, and
// the climb stops at the root or where no "/" is left.
TEST(EnclosingFolder, EveryClimbEnds) {
  const struct {
    std::string path;
    std::vector<std::string> climb;
  } cases[] = {
      {"", {}},
      {"/", {}},
      {"//", {}},
      {"x", {}},
      {"~", {}},
      {"~/x", {"~"}},
      {"~/.local/share/Trash", {"~/.local/share", "~/.local", "~"}},
      {"rel/a/", {"rel"}},
      {"/a", {"/"}},
      {"/a/b//", {"/a", "/"}},
      {"//a//b", {"//a", "/"}},
      {"/a/./b", {"/a/.", "/a", "/"}},
      {"/a/../b", {"/a/..", "/a", "/"}},
      {"./x", {"."}},
      {"..", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    // Each step feeds the last result back in: "/a/b//" climbs to "/a", then "/", where
    // enclosing_folder gives nullopt and the loop stops.
    std::optional<std::string> at = c.path;
    // Bounded by the path's length, so a step that does not shrink fails here instead of hanging.
    for (std::size_t steps = 0; steps <= c.path.size() + 1 && (at = enclosing_folder(*at)); ++steps) {
      got.push_back(*at);
    }
    EXPECT_EQ(got, c.climb) << c.path;
  }
}

TEST(XdgBaseFolder, ARelativeValueIsIgnored) {
  const struct {
    const char* value;
    std::string expected;
  } cases[] = {
      {nullptr, "/home/ann/.local/share"},
      {"", "/home/ann/.local/share"},
      {"~/.local/share", "/home/ann/.local/share"},
      {"data", "/home/ann/.local/share"},
      {"./data", "/home/ann/.local/share"},
      {"/srv/data", "/srv/data"},
  };
  for (const auto& c : cases) {
    // Only an absolute value wins; unset, empty or relative ones, "~" included, fall back to the
    // home joined with the default, here "/home/ann/.local/share".
    EXPECT_EQ(xdg_base_folder(c.value, "/home/ann", ".local/share"), c.expected) << (c.value ? c.value : "(unset)");
  }
}

TEST(HomeFolder, EnvironmentFirstThenUserDatabase) {
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  {
    testing::ScopedEnv home("HOME", "/some/where/");
    EXPECT_EQ(home_folder(), "/some/where/");  // kept as given, separator and all
  }
  {
    // An empty HOME counts as unset, so it too falls back to the password entry.
    testing::ScopedEnv home("HOME", "");
    EXPECT_EQ(home_folder(), std::string(pw->pw_dir));
  }
  {
    testing::ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(home_folder(), std::string(pw->pw_dir));
  }
}

}  // namespace
}  // namespace zelvo
