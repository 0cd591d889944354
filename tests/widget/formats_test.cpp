/*
 * Tests the widget's text formats and the readers that feed them. byte_text writes sizes in
 * 1024-based units and uses "Zero KB" for anything under one byte, and rate adds "/s".
 * percent_text rounds and clamps into the 64-bit range. The share and gauge functions guard
 * against bad totals and out-of-range values. The probe-text helpers repair UTF-8, decode escaped
 * labels, cut strings on character boundaries and accept only well-formed /proc and sysfs figures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "formats.hpp"
#include "probe_text.hpp"

namespace zelvo::widget {
namespace {

// Below one byte, and for negative or NaN values, the text is "Zero KB", and 1.7 drops to "1
// byte". 220,000 / 1024 ≈ 214.8, written 215 KB; 4,100,000 / 1,048,576 ≈ 3.91, written 3.9 MB.
// 1e30 and infinity clamp to 2^63 bytes, written 8 EB.
TEST(Formats, ByteTextsInTheMemoryCountStyle) {
  const double nan = std::nan("");
  struct Case {
    double bytes;
    const char* text;
  } cases[] = {
      {0, "Zero KB"},
      {-5e9, "Zero KB"},
      {nan, "Zero KB"},
      {0.9, "Zero KB"},
      {1, "1 byte"},
      {1.7, "1 byte"},
      {1023, "1,023 bytes"},
      {1024, "1 KB"},
      {220'000, "215 KB"},
      {1'023'999, "1,000 KB"},
      {1'048'575, "1 MB"},  // rounds up to 1,024 KB: the next unit
      {4'100'000, "3.9 MB"},
      {1'572'864, "1.5 MB"},
      {11'200'000'000, "10.43 GB"},
      {17'179'869'184, "16 GB"},
      {130'000'000'000, "121.07 GB"},
      {5.5 * 1024 * 1024 * 1024 * 1024, "5.5 TB"},
      {1e30, "8 EB"},  // beyond the signed 64-bit range: clamped
      {std::numeric_limits<double>::infinity(), "8 EB"},
  };
  for (const auto& c : cases) EXPECT_EQ(byte_text(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(rate(4'100'000), "3.9 MB/s");
  EXPECT_EQ(rate(0), "Zero KB/s");
}

// NaN gives "0"; values past the 64-bit range clamp to its limits.
TEST(Formats, PercentTextsRoundHalvesAwayFromZero) {
  struct Case {
    double percent;
    const char* text;
  } cases[] = {
      {2.5, "3"}, {2.4, "2"}, {99.5, "100"}, {-2.5, "-3"}, {0.49, "0"}, {65.19, "65"}, {150, "150"},
      {std::nan(""), "0"}, {1e300, "9223372036854775807"}, {-1e300, "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_text(c.percent), c.text) << c.percent;
}

// A zero or negative total gives a share of 0, and 5 of 20 gives 25. drawn_fraction is pct/100
// clamped to [0, 1]; NaN draws 0 and infinity draws 1.
TEST(Formats, SharesAndWhatAGaugeMayDraw) {
  Stats s;
  s.memUsed = 5;
  s.memTotal = 0;
  s.diskUsed = 5;
  s.diskTotal = -1;
  EXPECT_EQ(memory_share(s), 0);
  EXPECT_EQ(disk_share(s), 0);
  s.memTotal = 20;
  EXPECT_EQ(memory_share(s), 25);
  for (auto [pct, drawn] : {std::pair{-10.0, 0.0}, {0.0, 0.0}, {50.0, 0.5}, {100.0, 1.0}, {250.0, 1.0}, {std::nan(""), 0.0},
                            {std::numeric_limits<double>::infinity(), 1.0}}) {
    EXPECT_EQ(drawn_fraction(pct), drawn) << pct;
  }
}

// Each byte that cannot start a valid sequence becomes one replacement character, but a sequence
// cut short becomes only one. decode_label turns each complete \x escape into its byte and keeps a
// broken escape as written. cut_utf8 drops a character that would not fit whole.
TEST(ProbeText, TextsAreRepairedDecodedAndCutOnCharacters) {
  EXPECT_EQ(lossy_utf8("plain"), "plain");
  EXPECT_EQ(lossy_utf8("a\xC3\xA9z"), "a\xC3\xA9z");
  EXPECT_EQ(lossy_utf8("a\xFFz"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(lossy_utf8("\xE2\x82"), "\xEF\xBF\xBD") << "a cut sequence is one replacement";
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << "surrogates are not UTF-8";
  EXPECT_EQ(lossy_utf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(decode_label("Data\\x20Disk"), "Data Disk");
  EXPECT_EQ(decode_label("a\\x2fb\\x"), "a/b\\x");
  EXPECT_EQ(decode_label("\\xzz"), "\\xzz");
  EXPECT_EQ(cut_utf8("ab\xC3\xA9", 3), "ab");
  EXPECT_EQ(cut_utf8("ab\xC3\xA9", 4), "ab\xC3\xA9");
}

// Only the plain "cpu" line counts: here busy is 1+2+3 = 6 and total is 10. In meminfo the first
// MemTotal wins (10 kB gives 10,240 bytes), a value that does not fit is empty, and any unit but
// kB is refused. The sysfs reader takes a signed integer with a trailing newline, and nothing
// else.
TEST(ProbeText, ReadersTakeOnlyWellFormedFigures) {
  EXPECT_FALSE(parse_stat_ticks("cpu 18446744073709551615 1 0 0\n")) << "a busy sum that overflows";
  EXPECT_FALSE(parse_stat_ticks("cpu 1 2 x 4\n"));
  EXPECT_FALSE(parse_stat_ticks("cpu0 1 2 3 4\n")) << "only the machine line";
  auto t = parse_stat_ticks("cpu 1 2 3 4\n");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->busy, 6u);
  EXPECT_EQ(t->total, 10u);
  auto m = parse_meminfo("MemTotal: 10 kB\nMemAvailable: 99999999999999999999 kB\nMemTotal: 20 kB\n");
  EXPECT_EQ(m.total, 10u * 1024);
  EXPECT_FALSE(m.available);
  EXPECT_FALSE(parse_meminfo("MemTotal: 18014398509481984 kB\n").total) << "bytes beyond 64 bits";
  EXPECT_FALSE(parse_meminfo("MemTotal: 10 MB\n").total);
  EXPECT_EQ(parse_sysfs_integer("-42\n"), -42);
  EXPECT_FALSE(parse_sysfs_integer("42 %\n"));
  EXPECT_FALSE(parse_sysfs_integer(""));
}

}  // namespace
}  // namespace zelvo::widget
