/*
 * Writes one document with the streaming JsonWriter and compares it byte for byte with json_text
 * of the same value built as a Json tree, so both must agree on separators, escaping and invalid
 * bytes.
 */
#include <gtest/gtest.h>

#include "base/json.hpp"

namespace zelvo {
namespace {

// The writer and nlohmann agree byte for byte, on nesting, empty containers and texts that need
// escaping or repair.
TEST(JsonWriter, WritesWhatJsonTextWrites) {
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  w.key("empty_list").begin_array().end_array();
  w.key("empty_record").begin_object().end_object();
  w.key("lists").begin_array();
  w.begin_array().number(0).number(18446744073709551615ull).end_array();
  w.begin_array().boolean(true).boolean(false).end_array();
  w.end_array();
  w.key("texts").begin_array().string("").string("quote \" slash \\ tab \t nl \n bell \x07 del \x7f");
  // The last string has a lone 0xFF and a lead byte cut off by a space, so both sides must repair
  // it the same way.
  w.string("caf\xC3\xA9 \xF0\x9F\x90\xA2").string("bad \xFF\xC3 end").end_array();
  w.key("after").begin_object().key("k\"ey").string("v").end_object();
  w.end_object();

  const Json expected = {
      {"empty_list", Json::array()},
      {"empty_record", Json::object()},
      {"lists", {{0, 18446744073709551615ull}, {true, false}}},
      {"texts", {"", "quote \" slash \\ tab \t nl \n bell \x07 del \x7f", "caf\xC3\xA9 \xF0\x9F\x90\xA2", "bad \xFF\xC3 end"}},
      {"after", {{"k\"ey", "v"}}},
  };
  EXPECT_EQ(out, json_text(expected));
}

}  // namespace
}  // namespace zelvo
