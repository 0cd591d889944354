#include <gtest/gtest.h>

#include "bridge/call.hpp"

namespace zelvo {
namespace {

TEST(Envelope, PreWrittenValueTextIsSentAsItIs) {
  const Answer a = Answer::fulfil_text(R"({"tree":{"name":"x"},"n":[1,2]})");
  EXPECT_EQ(envelope_text(a), R"({"ok":true,"value":{"tree":{"name":"x"},"n":[1,2]}})");
  EXPECT_EQ(a.json(), Json::parse(R"({"tree":{"name":"x"},"n":[1,2]})"));
  // The envelope stays valid JSON and equal to the one built from the value.
  EXPECT_EQ(Json::parse(envelope_text(a)), Json::parse(envelope_text(Answer::fulfil(a.json()))));
  EXPECT_EQ(Answer::fulfil(3).json(), 3);
  EXPECT_EQ(envelope_text(Answer::reject("Failed to scan: /x")), R"({"ok":false,"error":"Failed to scan: /x"})");
}

}  // namespace
}  // namespace zelvo
