// The widget's readers of /proc, /sys and /dev/disk/by-label over the same bytes. Every reader must
// take any content, and what they give back must hold: a share within [0, 100], valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "probe_text.hpp"

using namespace zelvo::widget;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto first = parse_stat_ticks(text);
  const auto second = parse_stat_ticks(text.substr(size / 2));
  const double cpu = cpu_percent_between(first, second);
  if (!(cpu >= 0 && cpu <= 100)) std::abort();
  if (first && first->busy > first->total) std::abort();

  const MemFigures mem = parse_meminfo(text);
  if (mem.total && *mem.total % 1024 != 0) std::abort();
  (void)parse_sysfs_integer(text);

  // The input split at NUL bytes into the attributes of supplies, seven to a supply.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  std::vector<PowerSupplyTexts> supplies;
  for (std::size_t i = 0; i + 7 <= parts.size(); i += 7) {
    supplies.push_back({parts[i], parts[i + 1], parts[i + 2], parts[i + 3], parts[i + 4], parts[i + 5], parts[i + 6]});
  }
  (void)first_usable_battery(supplies);

  const std::string label = decode_label(text);
  if (lossy_utf8(label) != label) std::abort();
  const std::string cut = cut_utf8(label, size / 3);
  if (cut.size() > size / 3 || lossy_utf8(cut) != cut) std::abort();
  return 0;
}
