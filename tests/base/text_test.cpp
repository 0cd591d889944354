/*
 * Checks the text helpers that make arbitrary bytes presentable: repair of invalid UTF-8, cutting
 * to a character count, ASCII-only case folding, JSON output and system error wording. Repaired
 * and cut results are also run back through is_valid_utf8.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "base/json.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"

namespace zelvo {
namespace {

// The UTF-8 form of U+FFFD, the replacement character that each invalid run becomes.
constexpr const char* R = "\xEF\xBF\xBD";

TEST(LossyUtf8, EachMaximalInvalidSubsequenceBecomesOneReplacement) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFF" "b", std::string("a") + R + "b"},
      // A truncated three-byte sequence is one maximal subpart.
      {"\xE2\x82" "x", std::string(R) + "x"},
      // Surrogates and overlongs are invalid from their first byte.
      {"\xED\xA0\x80", std::string(R) + R + R},
      {"\xC0\xAF", std::string(R) + R},
      {"\xE0\x80\xAF", std::string(R) + R + R},
      {"\xF4\x90\x80\x80", std::string(R) + R + R + R},
      // A truncated four-byte sequence at the end.
      {"\xF0\x9F\x98", R},
      {"\x80\x80", std::string(R) + R},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.in), c.out) << "input bytes of length " << c.in.size();
    // Each repaired case passes the validator, while a lone lead byte fails it.
    EXPECT_TRUE(is_valid_utf8(lossy_utf8(c.in)));
  }
  EXPECT_FALSE(is_valid_utf8("\xC3"));
}

TEST(ReadableText, CutBetweenCharactersWithAnEllipsisLast) {
  const std::string e = "\u2026";
  const std::string smile = "\U0001F600";  // four bytes
  struct Case {
    std::string in;
    std::size_t max;
    std::string out;
  } cases[] = {
      {"", 3, ""},
      {"abc", 3, "abc"},
      {"abcd", 3, "ab" + e},
      {"ab" + e + "cd", 3, "ab" + e},  // an ellipsis of its own counts as one character
      {"\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9\u00e9"},
      {"\u00e9\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9" + e},
      {smile + smile + smile + "x", 3, smile + smile + e},
      {"x" + smile + smile + smile, 2, "x" + e},
      {"abcd", 1, e},
      {"abcd", 0, ""},
  };
  // max counts characters, not bytes, and an ellipsis takes one of them: with max 3, four two-byte
  // é give two é plus the ellipsis; max 0 gives an empty string.
  for (const auto& c : cases) {
    EXPECT_EQ(readable_text(c.in, c.max), c.out) << c.in << " to " << c.max;
    EXPECT_TRUE(is_valid_utf8(readable_text(c.in, c.max)));
  }
  const std::string name(3000000, 'n');
  // With no max the cap is kShownTextChars: a longer name keeps kShownTextChars - 1 characters and
  // the ellipsis, while one of exactly that length stays whole.
  EXPECT_EQ(readable_text(name), std::string(kShownTextChars - 1, 'n') + e);
  EXPECT_EQ(readable_text(name.substr(0, kShownTextChars)), name.substr(0, kShownTextChars));
}

TEST(AsciiCase, OnlyTheAsciiLettersFoldWhateverTheLocale) {
  // The locale is process-wide, so it is saved first and put back after the loop for the tests
  // that follow.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"tr_TR.UTF-8", "C"}) {
    if (!std::setlocale(LC_ALL, locale)) continue;
    SCOPED_TRACE(locale);
    EXPECT_EQ(ascii_upper('i'), 'I');
    EXPECT_EQ(ascii_lower('I'), 'i');
    for (char c : {'@', '[', '`', '{', '0', '\xC4', '\xB0'}) {
      EXPECT_EQ(ascii_upper(c), c);
      EXPECT_EQ(ascii_lower(c), c);
    }
    const struct {
      std::string_view a, b;
      bool equal;
    } cases[] = {
        {"index.HTML", "INDEX.html", true}, {"", "", true}, {"zip", "ZIP", true},
        {"zip", "zi", false},  // not a prefix test
        {"@[", "`{", false},   // the neighbours of the letters are no letters
        {"\xC4\xB0ndex", "index", false}, {"\xC4\xB1", "I", false},  // İ and ı are not ASCII
    };
    for (const auto& c : cases) EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " " << c.b;
  }
  std::setlocale(LC_ALL, before.c_str());
}

TEST(JsonText, InvalidBytesAndNonFiniteNumbersNeverThrow) {
  Json v = Json::object();
  v["name"] = std::string("bad\xFFname");
  v["nan"] = std::numeric_limits<double>::quiet_NaN();
  v["inf"] = std::numeric_limits<double>::infinity();
  std::string text = json_text(v);
  // Invalid bytes become the replacement character, and NaN and infinity become null, since JSON
  // has no number for them.
  EXPECT_EQ(text, std::string("{\"name\":\"bad") + R + "name\",\"nan\":null,\"inf\":null}");
}

TEST(OsErrorText, DescriptionThenNumber) {
  // The C library's description comes first, then the errno value in parentheses.
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(13), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace zelvo
