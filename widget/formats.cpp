#include "formats.hpp"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zelvo::widget {
namespace {

// To a signed 64-bit integer: not a number is 0, and what lies outside the range is clamped to it.
std::int64_t clamp_to_int64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

std::string grouped(std::uint64_t whole) {
  std::string digits = std::to_string(whole), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace

// The memory count style of the byte-count formatter with its default options:
// - 0 is "Zero KB"; 1 is "1 byte"; up to 1,023 it is the count and "bytes" ("1,023 bytes");
// - above, the largest unit of KB, MB, GB, TB, PB, EB (each 1,024 of the one before) that the
//   value reaches, with 0 fraction digits for KB, 1 for MB and 2 from GB on;
// - the value is rounded to those digits, halves to even, and trailing zero digits are dropped
//   ("16 GB", "3.9 MB", "10.43 GB"); a value that rounds up to 1,024 of its unit is written in the
//   next unit;
// - the whole part is grouped by threes with commas ("1,000 KB"), a space precedes the unit.
std::string byte_text(double bytes) {
  const std::int64_t count = std::max<std::int64_t>(clamp_to_int64(bytes > 0 ? std::trunc(bytes) : 0), 0);
  if (count == 0) return "Zero KB";
  if (count == 1) return "1 byte";
  if (count < 1024) return grouped(static_cast<std::uint64_t>(count)) + " bytes";

  static constexpr const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  static constexpr int digits[] = {0, 1, 2, 2, 2, 2};
  int unit = 0;
  double scaled = static_cast<double>(count) / 1024.0;
  while (unit < 5 && scaled >= 1024.0) {
    scaled /= 1024.0;
    ++unit;
  }
  double rounded = 0;
  for (;;) {
    const double step = std::pow(10.0, digits[unit]);
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    rounded = std::nearbyint(scaled * step) / step;
    std::fesetround(mode);
    if (rounded < 1024.0 || unit == 5) break;
    scaled /= 1024.0;
    ++unit;
  }
  const double step = std::pow(10.0, digits[unit]);
  const auto hundredths = static_cast<std::uint64_t>(std::llround(rounded * step));
  const auto whole = hundredths / static_cast<std::uint64_t>(step);
  std::uint64_t fraction = hundredths % static_cast<std::uint64_t>(step);
  std::string text = grouped(whole);
  if (fraction != 0) {
    std::string f = std::to_string(fraction);
    f.insert(0, static_cast<std::size_t>(digits[unit]) - f.size(), '0');
    while (f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return text + " " + units[unit];
}

std::string rate(double bytes_per_second) { return byte_text(bytes_per_second) + "/s"; }

std::string percent_text(double percent) {
  // std::round takes halves away from zero.
  return std::to_string(clamp_to_int64(std::isnan(percent) ? 0 : std::round(percent)));
}

double memory_share(const Stats& s) { return s.memTotal > 0 ? s.memUsed / s.memTotal * 100.0 : 0; }
double disk_share(const Stats& s) { return s.diskTotal > 0 ? s.diskUsed / s.diskTotal * 100.0 : 0; }

double drawn_fraction(double percent) {
  if (!(percent > 0)) return 0;  // also not a number
  return std::min(percent / 100.0, 1.0);
}

}  // namespace zelvo::widget
