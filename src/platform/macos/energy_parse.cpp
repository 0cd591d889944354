/*
 * Reads top's text output into energy readings. Lines starting with "PID" are counted as headers,
 * and each line after the second header is split on blanks into a pid, command words, processor
 * use and power. A line whose pid or final power field is not a number is passed over.
 */
#include "platform/macos/energy_parse.hpp"

#include <charconv>

#include "base/lines.hpp"
#include "base/number_text.hpp"

namespace zelvo {

std::vector<EnergyReading> parse_top_energy(std::string_view text) {
  std::vector<EnergyReading> rows;
  int headers = 0;
  for (std::string_view line : lines(text)) {
    // Drops a carriage return left at the end of a line.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("PID")) {
      ++headers;
      continue;
    }
    if (headers < 2) continue;
    std::vector<std::string_view> fields;
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      if (i > start) fields.push_back(line.substr(start, i - start));
    }
    // A row needs at least a pid, one command word, the processor use and the power.
    if (fields.size() < 4) continue;
    auto pid = parse_unsigned<std::uint32_t>(fields.front());
    if (!pid) continue;
    double value = 0;
    auto last = fields.back();
    auto [end, ec] = std::from_chars(last.data(), last.data() + last.size(), value);
    // The whole last field must parse, so "1.2K" or "12%" drops the line.
    if (ec != std::errc{} || end != last.data() + last.size()) continue;
    std::string name;
    // The command is every field between the pid and the last two, joined by single spaces: "123
    // my app 4.5 1.2" gives "my app".
    for (size_t i = 1; i + 2 < fields.size(); ++i) {
      if (!name.empty()) name += ' ';
      name += fields[i];
    }
    rows.push_back({*pid, std::move(name), value});
  }
  return rows;
}

}  // namespace zelvo
