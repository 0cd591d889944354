// The commands as the page calls them, through the real table and dispatch.
#include <gtest/gtest.h>

#include "../app/answers.hpp"
#include "app/dispatch.hpp"
#include "disk/volume.hpp"

namespace zelvo {
namespace {

class TrashCommands : public ::testing::Test {
 protected:
  SharedState state;
  CommandHandler handler{command_table(), state};
  testing::Answers answers;

  Answer call(const std::string& name, Json args = Json::object()) {
    size_t before = answers.count();
    Call c = answers.call(name, std::move(args));
    EXPECT_TRUE(handler(c)) << name;
    return answers.wait_for(before + 1).back().second;
  }
};

TEST_F(TrashCommands, DiskStatsAnswersAtOnceWithTheRecord) {
  size_t before = answers.count();
  Answer a = call("disk_stats", {{"ignored", 1}});
  EXPECT_EQ(answers.count(), before + 1) << "a quick command answers inside the handler";
  ASSERT_TRUE(a.ok) << a.error;
  auto direct = disk_stats();
  ASSERT_TRUE(direct);
  std::vector<std::string> keys;
  for (auto it = a.value.begin(); it != a.value.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "total", "used", "available"}));
  EXPECT_EQ(a.value["name"], direct->name);
  EXPECT_EQ(a.value["total"], direct->total);
  EXPECT_TRUE(a.value["used"].is_number_unsigned());
}

}  // namespace
}  // namespace zelvo
