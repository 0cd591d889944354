/*
 * Checks how Args reads typed values out of a command's JSON payload and how it words a refusal. A
 * read that fails throws ArgError, whose text is "invalid args `key` for command `name`: "
 * followed by the type or value complaint. The failure helper turns a read into that text, so each
 * case compares a single string. The cases cover u32 range and type, strings, lists, booleans, NUL
 * in paths, missing keys, payloads that are not objects or are bytes, null counting as not given,
 * and choices that answer with an index.
 */
#include <gtest/gtest.h>

#include "bridge/args.hpp"

namespace zelvo {
namespace {

// The text a rejected read gives, or "" when the read succeeds.
template <class F>
std::string failure(F read) {
  // A read that returns normally gives "", and an ArgError gives its what() text; any other
  // exception is not caught and fails the test.
  try {
    read();
    return "";
  } catch (const ArgError& e) {
    return e.what();
  }
}

// Only JSON integers from 0 to 4294967295 pass. Any floating form is a type error, even 1.0, and
// 1e3 is reported as `1000.0`. Integers outside the range are invalid values rather than wrong
// types.
TEST(ArgsU32, OnlyWholeNumbersInRange) {
  struct Case {
    const char* json;
    std::string error;  // "" = accepted
  } cases[] = {
      {"0", ""},
      {"4294967295", ""},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"2.5", "invalid type: floating point `2.5`, expected u32"},
      {"1.0", "invalid type: floating point `1.0`, expected u32"},
      {"1e3", "invalid type: floating point `1000.0`, expected u32"},
      {"\"5\"", "invalid type: string \"5\", expected u32"},
      {"null", "invalid type: null, expected u32"},
      {"true", "invalid type: boolean `true`, expected u32"},
      {"[]", "invalid type: sequence, expected u32"},
      {"{}", "invalid type: map, expected u32"},
  };
  for (const auto& c : cases) {
    Json payload = Json::object();
    payload["pid"] = Json::parse(c.json);
    Args args("kill_process", payload);
    // The prefix is added only when a refusal is expected, so an accepted case compares "" with
    // "".
    std::string expected = c.error.empty() ? "" : "invalid args `pid` for command `kill_process`: " + c.error;
    EXPECT_EQ(failure([&] { args.u32("pid"); }), expected) << c.json;
  }
}

TEST(ArgsTexts, TypesListsAndNul) {
  Json payload = Json::parse(R"({"path":"/a","n":null,"list":["x","y"],"mixed":["x",5],"flag":true})");
  // Built with an explicit length of 5 so the embedded NUL is kept; a plain literal would end the
  // string at it.
  payload["nul"] = std::string("/a\0/b", 5);
  payload["nuls"] = Json::array({"/ok", std::string("/a\0", 3)});
  Args args("scan_directory", payload);

  EXPECT_EQ(args.path("path"), "/a");
  EXPECT_EQ(args.texts("list"), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(args.boolean("flag"));

  const std::string head = "invalid args `";
  EXPECT_EQ(failure([&] { args.text("n"); }),
            head + "n` for command `scan_directory`: invalid type: null, expected a string");
  EXPECT_EQ(failure([&] { args.texts("mixed"); }),
            head + "mixed` for command `scan_directory`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(failure([&] { args.texts("path"); }),
            head + "path` for command `scan_directory`: invalid type: string \"/a\", expected a sequence");
  EXPECT_EQ(failure([&] { args.boolean("path"); }),
            head + "path` for command `scan_directory`: invalid type: string \"/a\", expected a boolean");
  // Both path and paths refuse a NUL anywhere in the text, in paths within any element.
  EXPECT_EQ(failure([&] { args.path("nul"); }),
            head + "nul` for command `scan_directory`: path contains a NUL character");
  EXPECT_EQ(failure([&] { args.paths("nuls"); }),
            head + "nuls` for command `scan_directory`: path contains a NUL character");
  // A text that is not a path may hold a NUL.
  EXPECT_EQ(args.text("nul").size(), 5u);
}

TEST(ArgsMissing, KeyAbsentNonObjectAndBytes) {
  const std::string missing =
      "invalid args `path` for command `reveal_in_finder`: command reveal_in_finder missing required key path";
  // The same missing-key text comes for an empty object, an array and a bare string payload.
  EXPECT_EQ(failure([] { Args("reveal_in_finder", Json::object()).path("path"); }), missing);
  // A payload that is not an object counts as one without keys.
  EXPECT_EQ(failure([] { Args("reveal_in_finder", Json::array({"/a"})).path("path"); }), missing);
  EXPECT_EQ(failure([] { Args("reveal_in_finder", Json("/a")).path("path"); }), missing);
  // A byte vector makes a bytes payload, which gets its own complaint naming the IPC bytes
  // payload.
  EXPECT_EQ(failure([] { Args("reveal_in_finder", std::vector<std::uint8_t>{1, 2}).path("path"); }),
            "invalid args `path` for command `reveal_in_finder`: command reveal_in_finder expected a value "
            "for key path but the IPC call used a bytes payload");
}

TEST(ArgsOptional, NullIsNotGivenAndChoicesNameTheirVariants) {
  Args args("plugin:dialog|message", Json::parse(R"({"title":null,"kind":"warning","other":"fatal"})"));
  // given is false for a null value, an absent key, a bytes payload and an array payload.
  EXPECT_FALSE(args.given("title"));
  EXPECT_FALSE(args.given("absent"));
  EXPECT_TRUE(args.given("kind"));
  EXPECT_FALSE(Args("x", std::vector<std::uint8_t>{1}).given("kind"));
  EXPECT_FALSE(Args("x", Json::array({"kind"})).given("kind"));

  constexpr std::string_view kinds[] = {"info", "warning", "error"};
  // choice answers with the position of the matching name in the list: "warning" is at index 1.
  EXPECT_EQ(args.choice("kind", kinds), 1u);
  EXPECT_EQ(failure([&] { args.choice("other", kinds); }),
            "invalid args `other` for command `plugin:dialog|message`: unknown variant `fatal`, expected one of "
            "`info`, `warning`, `error`");
  // A null value fails as a wrong type, not as an unknown variant.
  EXPECT_EQ(failure([&] { args.choice("title", kinds); }),
            "invalid args `title` for command `plugin:dialog|message`: invalid type: null, expected a string");
}

}  // namespace
}  // namespace zelvo
