// The page's messages as the bridge reads them: the nesting bound before parsing, for native
// commands and the shell's facilities alike, and the malformed ones.
#include "bridge/message.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvo {
namespace {

// `depth` arrays, one inside the other.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string message(const std::string& cmd, const std::string& key, const std::string& value) {
  return R"({"cmd":")" + cmd + R"(","args":{")" + key + R"(":)" + value + "}}";
}

TEST(JsonNesting, CountsContainersOutsideStringsOnly) {
  struct Case {
    std::string text;
    std::size_t deepest;  // the smallest limit that lets it through
  } cases[] = {
      {"", 0},
      {"7", 0},
      {"[]", 1},
      {R"({"a":{"b":[1,{}]}})", 4},
      {"[[],[],[[]]]", 3},
      // Brackets in strings, also after escaped quotes and backslashes, are text.
      {R"(["[[[[{{{{"])", 1},
      {R"(["\"[[[[", "]]"])", 1},
      {R"(["\\",[[]]])", 3},
      {R"({"k[":"{"})", 1},
      // Unbalanced closers never make room for more.
      {"]]]]}}[[", 2},
      {"[]][[", 2},
      // A string never closed hides everything after it.
      {R"(["[[[[)", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(json_nesting_within(c.text, c.deepest));
    if (c.deepest > 0) {
      EXPECT_FALSE(json_nesting_within(c.text, c.deepest - 1));
    }
  }
  EXPECT_FALSE(json_nesting_within(nested(200000), kMessageNestingLimit));
}

TEST(PageMessage, NameAndArgumentsAsSent) {
  auto m = read_page_message(R"({"cmd":"scan_directory","args":{"path":"/home/u","extra":[1]}})");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->name, "scan_directory");
  EXPECT_EQ(m->args, Json::parse(R"({"path":"/home/u","extra":[1]})"));

  m = read_page_message(R"({"cmd":"home_dir"})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->args, Json::object()) << "no arguments: an object without keys";
  m = read_page_message(R"({"cmd":"home_dir","args":[1,2]})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->args, Json::parse("[1,2]")) << "what is not an object is the decoder's to refuse";

  for (const char* bad : {"", "not json", "[]", R"("cmd")", R"({"args":{}})", R"({"cmd":7})", R"({"cmd":null})",
                          R"({"cmd":"x","args":{})", "{\"cmd\":\"\xFF\"}"}) {
    auto r = read_page_message(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), "Malformed command message") << bad;
  }
}

TEST(PageMessage, OneNestingBoundForEveryCommand) {
  const std::string too_deep = "Command message nested more than 64 levels deep";
  // The message and its arguments object are two levels; the value may have the rest.
  const std::size_t room = kMessageNestingLimit - 2;
  const std::pair<const char*, const char*> calls[] = {
      {"plugin:opener|open_url", "with"},   {"plugin:opener|open_url", "url"},
      {"plugin:dialog|message", "message"}, {"plugin:dialog|message", "buttons"},
      {"plugin:dialog|open", "options"},    {"scan_directory", "path"},
      {"delete_to_trash", "paths"},         {"kill_process", "pid"},
      {"no_such_command", "x"},
  };
  for (const auto& [cmd, key] : calls) {
    SCOPED_TRACE(std::string(cmd) + " " + key);
    auto at_limit = read_page_message(message(cmd, key, nested(room)));
    ASSERT_TRUE(at_limit) << at_limit.error();
    EXPECT_EQ(at_limit->name, cmd);
    for (std::size_t depth : {room + 1, std::size_t{200000}}) {
      auto r = read_page_message(message(cmd, key, nested(depth)));
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), too_deep);
    }
  }
  // The same brackets as text are an ordinary argument.
  auto text = read_page_message(message("plugin:dialog|message", "message", "\"" + nested(200000) + "\""));
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text->args["message"].get<std::string>().size(), 400000u);
  // Too deep and malformed at once: the bound answers first, without parsing.
  EXPECT_EQ(read_page_message(std::string(100, '{')).error(), too_deep);
}

// A message longer than the bound is refused before it is parsed, whatever it holds; one at the
// bound is read. The refusal names the bound.
TEST(PageMessage, LengthBoundBeforeAnyParse) {
  EXPECT_EQ(message_too_long_text(), "Command message longer than 16 MiB");
  const std::string head = R"({"cmd":"delete_to_trash","args":{"paths":[")";
  const std::string tail = R"("]}})";
  auto of_length = [&](std::size_t bytes) { return head + std::string(bytes - head.size() - tail.size(), 'p') + tail; };

  auto at_bound = read_page_message(of_length(kMessageByteLimit));
  ASSERT_TRUE(at_bound) << at_bound.error();
  EXPECT_EQ(at_bound->args["paths"][0].get<std::string>().size(), kMessageByteLimit - head.size() - tail.size());

  const struct {
    const char* what;
    std::string text;
  } too_long[] = {
      {"one byte past", of_length(kMessageByteLimit + 1)},
      {"past and malformed", std::string(kMessageByteLimit + 1, 'x')},
      {"past and too deep", std::string(kMessageByteLimit + 1, '[')},
      // Three bytes a character: fewer characters than the bound, more bytes.
      {"past in bytes only", head + [] {
         std::string e;
         for (std::size_t i = 0; i < kMessageByteLimit / 3; ++i) e += "\xE2\x82\xAC";
         return e;
       }() + tail},
  };
  for (const auto& c : too_long) {
    auto r = read_page_message(c.text);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), "Command message longer than 16 MiB") << c.what;
  }
}

// However short, a message of more values than the bound is refused before it is parsed; commas
// and brackets inside strings are text.
TEST(PageMessage, ValueBoundBeforeAnyParse) {
  const std::string too_many = "Command message holds more than 131072 values";
  // The message's object, its arguments object, the list and the comma after "cmd": four.
  auto list_of = [](std::size_t values, const std::string& value) {
    std::string text = R"({"cmd":"delete_to_trash","args":{"paths":[)";
    for (std::size_t i = 0; i < values; ++i) text += (i ? "," : "") + value;
    return text + "]}}";
  };
  auto at_bound = read_page_message(list_of(kMessageItemLimit - 3, "\"/p\""));
  ASSERT_TRUE(at_bound) << at_bound.error();
  EXPECT_EQ(at_bound->args["paths"].size(), kMessageItemLimit - 3);
  for (const std::string value : {"\"/p\"", "[]", "{}", "0"}) {
    auto r = read_page_message(list_of(kMessageItemLimit - 2, value));
    ASSERT_FALSE(r) << value;
    EXPECT_EQ(r.error(), too_many) << value;
  }
  auto r = read_page_message(std::string(kMessageItemLimit + 1, ','));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), too_many) << "refused before it is found malformed";
  // One path of commas and brackets is one value.
  auto text = read_page_message(list_of(1, "\"" + std::string(kMessageItemLimit, ',') + "[{\\\"\""));
  ASSERT_TRUE(text) << text.error();
  // The list and its two commas.
  EXPECT_TRUE(json_items_within(R"(["a,b", "[{", "\",,"])", 3));
  EXPECT_FALSE(json_items_within(R"(["a,b", "[{", "\",,"])", 2));
}

}  // namespace
}  // namespace zelvo
