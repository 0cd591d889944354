/*
 * Parses the texts read from /proc, /sys and /dev/disk/by-label into figures, doing no reading
 * itself. Lines are split on newlines and fields on whitespace by next_field. A number must fill
 * its whole field, and sums and unit conversions that would overflow give no figure rather than a
 * wrapped one. Labels pass through decode_label into lossy_utf8, and cut_utf8 shortens such text
 * without splitting a character.
 */
#include "probe_text.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace zelvo::widget {
namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Returns the next run of non-space characters and consumes the line through it. Example: "  cpu
// 10" gives "cpu" and leaves " 10". A line of only spaces gives an empty field, which callers take
// as the end.
std::string_view next_field(std::string_view& line) {
  std::size_t start = 0;
  while (start < line.size() && space(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !space(line[end])) ++end;
  std::string_view field = line.substr(start, end - start);
  line.remove_prefix(end);
  return field;
}

std::optional<std::uint64_t> unsigned_field(std::string_view field) {
  std::uint64_t v = 0;
  // from_chars accepts no sign or leading space, and trailing text leaves end short, so "-1", "+1"
  // and "12kB" are all none, as is anything above 2^64-1.
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
  if (field.empty() || ec != std::errc{} || end != field.data() + field.size()) return std::nullopt;
  return v;
}

bool add(std::uint64_t& sum, std::uint64_t v) { return !__builtin_add_overflow(sum, v, &sum); }

}  // namespace

std::optional<CpuTicks> parse_stat_ticks(std::string_view stat) {
  while (!stat.empty()) {
    std::size_t eol = stat.find('\n');
    std::string_view line = stat.substr(0, eol);
    stat.remove_prefix(eol == std::string_view::npos ? stat.size() : eol + 1);
    // Only the line whose first field is exactly "cpu" counts, so "cpu0" and the other
    // per-processor lines are passed over.
    if (next_field(line) != "cpu") continue;
    // user nice system idle iowait irq softirq steal (guest and guest_nice follow, inside user).
    std::uint64_t f[8] = {};
    int count = 0;
    for (; count < 8; ++count) {
      std::string_view field = next_field(line);
      if (field.empty()) break;
      auto v = unsigned_field(field);
      if (!v) return std::nullopt;
      f[count] = *v;
    }
    if (count < 4) return std::nullopt;  // user, nice, system and idle are always there
    CpuTicks t;
    // Example: "cpu 10 2 3 100 5 0 1 0" gives busy 10+2+3+0+1+0 = 16 and total 16+100+5 = 121.
    // Fields that were absent stay 0.
    for (int i : {0, 1, 2, 5, 6, 7}) {
      if (!add(t.busy, f[i])) return std::nullopt;
    }
    t.total = t.busy;
    if (!add(t.total, f[3]) || !add(t.total, f[4])) return std::nullopt;
    return t;
  }
  return std::nullopt;
}

double cpu_percent_between(const std::optional<CpuTicks>& first, const std::optional<CpuTicks>& second) {
  // Equal totals are refused here, which keeps the division from being by zero. Example: samples
  // (16, 121) then (26, 221) give 10/100, so 10 percent.
  if (!first || !second || second->total <= first->total || second->busy < first->busy) return 0;
  // Linux does not promise that idle and iowait ticks never go back (tickless idle accounting), so
  // busy may advance further than the total: that is all of the time, not more.
  const double share = static_cast<double>(second->busy - first->busy) / static_cast<double>(second->total - first->total);
  return std::min(share, 1.0) * 100.0;
}

MemFigures parse_meminfo(std::string_view meminfo) {
  MemFigures m;
  while (!meminfo.empty()) {
    std::size_t eol = meminfo.find('\n');
    std::string_view line = meminfo.substr(0, eol);
    meminfo.remove_prefix(eol == std::string_view::npos ? meminfo.size() : eol + 1);
    std::string_view key = next_field(line);
    std::optional<std::uint64_t>* slot = key == "MemTotal:" ? &m.total : key == "MemAvailable:" ? &m.available : nullptr;
    if (!slot || *slot) continue;  // the first line of each counts
    // A missing value, a non-numeric value or a unit other than kB leaves the slot empty, so a
    // later line with the same key may still fill it. Example: "MemTotal: 16384 kB" gives 16777216
    // bytes.
    auto kib = unsigned_field(next_field(line));
    std::string_view unit = next_field(line);
    std::uint64_t bytes = 0;
    if (kib && unit == "kB" && !__builtin_mul_overflow(*kib, std::uint64_t{1024}, &bytes)) *slot = bytes;
  }
  return m;
}

std::string_view sysfs_word(std::string_view text) {
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::int64_t> parse_sysfs_integer(std::string_view text) {
  text = sysfs_word(text);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<BatteryFigure> first_usable_battery(const std::vector<PowerSupplyTexts>& supplies) {
  for (const auto& s : supplies) {
    if (sysfs_word(s.scope) == "Device") continue;
    std::optional<std::int64_t> now, full;
    // A pair is skipped once an earlier pair gave both values. A pair that parses only in part is
    // overwritten whole by the next one.
    auto pair = [&](const std::string& a, const std::string& b) {
      if (now && full) return;
      now = parse_sysfs_integer(a);
      full = parse_sysfs_integer(b);
    };
    pair(s.energy_now, s.energy_full);
    pair(s.charge_now, s.charge_full);
    if (!now || !full) {
      now = parse_sysfs_integer(s.capacity);
      full = 100;
    }
    // Example: energy_now 30000000 and energy_full 40000000 give 75 percent. A full of 0 passes on
    // to the next supply.
    if (!now || *full <= 0) continue;
    return BatteryFigure{static_cast<double>(*now) / static_cast<double>(*full) * 100.0,
                         sysfs_word(s.status) == "Charging"};
  }
  return std::nullopt;
}

std::string decode_label(std::string_view name) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Only a complete four-character escape is decoded; a shorter or malformed one is copied as it
    // stands. Example: "My\x20Disk" gives "My Disk".
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex(name[i + 2]) >= 0 &&
        hex(name[i + 3]) >= 0) {
      out.push_back(static_cast<char>(hex(name[i + 2]) * 16 + hex(name[i + 3])));
      i += 3;
    } else {
      out.push_back(name[i]);
    }
  }
  return lossy_utf8(out);
}

std::string lossy_utf8(std::string_view s) {
  static constexpr char replacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    // The narrowed second-byte ranges reject overlong forms after E0 and F0, surrogates after ED,
    // and code points past U+10FFFF after F4.
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    }
    if (length == 0) {
      out += replacement;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    for (int k = 1; k < length; ++k, ++j) {
      if (j >= s.size()) break;
      const auto c = static_cast<unsigned char>(s[j]);
      if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) break;
    }
    // A broken sequence's valid prefix becomes one replacement, and i resumes at the offending
    // byte. Example: E2 82 41 gives one replacement, then "A".
    if (j - i == static_cast<std::size_t>(length)) {
      out.append(s.substr(i, length));
    } else {
      out += replacement;
    }
    i = j;
  }
  return out;
}

std::string cut_utf8(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

}  // namespace zelvo::widget
