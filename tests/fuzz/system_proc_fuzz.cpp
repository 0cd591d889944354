// Every /proc, sysfs and os-release reader over the same bytes: each must take any file content.
// For the power supplies the input is split at NUL bytes into entries of a name and the texts of
// every attribute file, in the order of kPowerSupplyFiles.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "platform/battery_source.hpp"
#include "platform/linux/proc_parse.hpp"
#include "system/battery.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace zelvo::proc;
  auto ticks = parse_cpu_ticks(text);
  (void)cpu_use_between(ticks, parse_cpu_ticks(text.substr(size / 2)));
  (void)parse_meminfo(text);
  (void)parse_cpu_brand(text);
  (void)parse_os_release_name(text);
  (void)parse_net_dev(text);
  if (auto stat = parse_pid_stat(text)) (void)full_name(stat->name, text.substr(size / 3));
  (void)full_name(text.substr(0, kShortNameBytes), text);
  (void)parse_status_tgid(text);
  (void)parse_pid_io(text);
  (void)parse_context_switches(text);
  (void)socket_inode(text);

  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\0', start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  constexpr std::size_t kPerEntry = 1 + std::size(zelvo::kPowerSupplyFiles);
  std::vector<zelvo::PowerSupplyTexts> supplies;
  for (std::size_t i = 0; i + kPerEntry <= parts.size(); i += kPerEntry) {
    zelvo::PowerSupplyTexts entry;
    entry.name = parts[i];
    for (std::size_t k = 0; k < std::size(zelvo::kPowerSupplyFiles); ++k) {
      entry.*zelvo::kPowerSupplyFiles[k].second = parts[i + 1 + k];
    }
    supplies.push_back(std::move(entry));
  }
  if (auto battery = zelvo::battery_dictionary_from_supplies(std::move(supplies))) {
    (void)zelvo::json_text(zelvo::Json(zelvo::battery_from(*battery)));
  }
  return 0;
}
