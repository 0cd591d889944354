/*
 * Checks that lines() splits only on line feeds: empty text gives no lines, a final line feed ends
 * the last line without adding an empty one, and a carriage return stays part of its line.
 */
#include "base/lines.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace zelvo {
namespace {

std::vector<std::string_view> all(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::string_view line : lines(text)) out.push_back(line);
  return out;
}

TEST(Lines, AFinalLineFeedEndsTheLastLine) {
  EXPECT_EQ(all(""), std::vector<std::string_view>{});
  EXPECT_EQ(all("a"), (std::vector<std::string_view>{"a"}));
  EXPECT_EQ(all("a\n"), (std::vector<std::string_view>{"a"}));
  EXPECT_EQ(all("a\nb"), (std::vector<std::string_view>{"a", "b"}));
  EXPECT_EQ(all("\n\nc\r\n"), (std::vector<std::string_view>{"", "", "c\r"}));
}

}  // namespace
}  // namespace zelvo
