#pragma once
// The readers of what the probe takes from /proc, /sys and /dev: pure functions of the bytes read,
// so they are tested with fixture texts and fuzzed. Any content is accepted; what cannot be read
// is none.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::widget {

struct CpuTicks {
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
};

// The machine line ("cpu ...") of /proc/stat. Busy is user, nice, system, irq, softirq and steal;
// total adds idle and iowait. Guest time is already inside user, so it is not added again.
std::optional<CpuTicks> parse_stat_ticks(std::string_view stat);

// Processor use in percent between two samples: 0 unless the total advanced and busy did not go
// back (a counter that went back, after a wrap or a reset, gives no figure); never above 100.
double cpu_percent_between(const std::optional<CpuTicks>& first, const std::optional<CpuTicks>& second);

struct MemFigures {
  std::optional<std::uint64_t> total;      // bytes
  std::optional<std::uint64_t> available;  // bytes
};
// MemTotal and MemAvailable of /proc/meminfo, in bytes.
MemFigures parse_meminfo(std::string_view meminfo);

// A sysfs attribute holding one decimal integer (a trailing newline allowed).
std::optional<std::int64_t> parse_sysfs_integer(std::string_view text);
// A sysfs attribute holding one word, without its trailing newline.
std::string_view sysfs_word(std::string_view text);

// One entry of /sys/class/power_supply: the attribute texts as read, empty when missing.
struct PowerSupplyTexts {
  std::string scope;
  std::string status;
  std::string energy_now, energy_full;
  std::string charge_now, charge_full;
  std::string capacity;
};
struct BatteryFigure {
  double percent = 0;
  bool charging = false;
};
// The first supply, in the order given, that reports a current and a maximum above 0: energy,
// else charge, else the capacity percentage over 100. Peripherals' batteries (scope "Device": a
// mouse, a headset) are not the machine's.
std::optional<BatteryFigure> first_usable_battery(const std::vector<PowerSupplyTexts>& supplies);

// A /dev/disk/by-label entry name: udev writes bytes unsafe in a file name as \xNN. The result is
// valid UTF-8.
std::string decode_label(std::string_view name);

// Each maximal invalid UTF-8 subsequence becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// At most `max_bytes` bytes of valid UTF-8 text, cut before a character that would not fit.
std::string cut_utf8(std::string_view text, std::size_t max_bytes);

}  // namespace zelvo::widget
