// The commands as the page calls them, through the real table and dispatch.
#include <gtest/gtest.h>

#include "commands/dispatch.hpp"
#include "disk/volume.hpp"
#include "support/answers.hpp"
#include "support/test_trash.hpp"

namespace zelvo {
namespace {

class TrashCommands : public testing::CommandTableTest {};

TEST_F(TrashCommands, DiskStatsAnswersAtOnceWithTheRecord) {
  size_t before = answers.count();
  Answer a = call("disk_stats", {{"ignored", 1}});
  EXPECT_EQ(answers.count(), before + 1) << "a quick command answers inside the handler";
  ASSERT_TRUE(a.ok) << a.error;
  auto direct = disk_stats();
  ASSERT_TRUE(direct);
  std::vector<std::string> keys;
  for (auto it = a.value.begin(); it != a.value.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "total", "used", "available", "trash", "places"}));
  keys.clear();
  for (auto it = a.value["places"].begin(); it != a.value["places"].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"desktop", "documents", "downloads", "videos", "pictures", "caches"}));
  // Where the page's Trash place leads: the mover's home Trash, the data folder outside the home.
  EXPECT_EQ(a.value["trash"], testing::test_trash_folder());
  EXPECT_EQ(a.value["name"], direct->name);
  EXPECT_EQ(a.value["total"], direct->total);
  EXPECT_TRUE(a.value["used"].is_number_unsigned());
}

}  // namespace
}  // namespace zelvo
