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
  for (const auto& c : cases) EXPECT_EQ(final_component(c.path), c.name) << c.path;
}

TEST(JoinPath, ExactlyOneSeparator) {
  EXPECT_EQ(join_path("/home/u", "x"), "/home/u/x");
  EXPECT_EQ(join_path("/home/u/", "x"), "/home/u/x");
  EXPECT_EQ(join_path("/", "x"), "/x");
  EXPECT_EQ(join_path("", "x"), "x");
  EXPECT_EQ(join_path("/a", "/abs"), "/abs");
  EXPECT_EQ(join_path("/a", "b/c"), "/a/b/c");
}

TEST(HomeFolder, EnvironmentFirstThenUserDatabase) {
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  {
    testing::ScopedEnv home("HOME", "/some/where/");
    EXPECT_EQ(home_folder(), "/some/where/");  // kept as given, separator and all
  }
  {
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
