/*
 * Turns the comma-separated output of nettop into per-process byte counters. The first line is
 * dropped as a header. Each later line is split on commas, and its first field is split at its
 * last dot into a name and a pid. The next two fields are read as received and sent bytes, and any
 * line that fails a step is skipped.
 */
#include "platform/macos/network_parse.hpp"

#include "base/lines.hpp"
#include "base/number_text.hpp"

namespace zelvo {

std::vector<TrafficReading> parse_nettop(std::string_view text) {
  std::vector<TrafficReading> rows;
  bool header = true;
  for (std::string_view line : lines(text)) {
    // Drops a trailing carriage return so CRLF output parses like LF output.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // std::exchange yields true only on the first pass, so only the first line is skipped.
    if (std::exchange(header, false)) continue;
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
      auto comma = line.find(',', start);
      // Empty fields are kept, so "a,,b" gives three fields and the columns stay in place.
      fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (fields.size() < 3 || fields[0].empty()) continue;
    // The last dot splits the field, so "com.app.helper.412" gives the name "com.app.helper" and
    // the pid 412.
    auto dot = fields[0].rfind('.');
    if (dot == std::string_view::npos) continue;
    auto pid = parse_unsigned<std::uint32_t>(fields[0].substr(dot + 1));
    auto rx = parse_unsigned<std::uint64_t>(trim_ascii(fields[1]));
    auto tx = parse_unsigned<std::uint64_t>(trim_ascii(fields[2]));
    // A row needs all three numbers; one bad field drops the whole line.
    if (!pid || !rx || !tx) continue;
    rows.push_back({*pid, std::string(trim_ascii(fields[0].substr(0, dot))), *rx, *tx});
  }
  return rows;
}

}  // namespace zelvo
