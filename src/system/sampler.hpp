#pragma once
// The live readings kept between calls: interface rates from the time between snapshots, process
// rows at most every 2 s, the battery at most every 5 s.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "platform/system_figures.hpp"
#include "system/battery.hpp"
#include "system/usage.hpp"

namespace zelvo {

using MonoTime = std::chrono::steady_clock::time_point;
using MonoClock = std::function<MonoTime()>;

struct CpuStats {
  float usage = 0;
  std::vector<float> per_core;
  std::uint64_t core_count = 0;
  std::string brand;
  std::array<double, 3> load_avg{};
};

struct MemoryStats {
  std::uint64_t total = 0, used = 0, available = 0, swap_total = 0, swap_used = 0;
};

struct NetworkStats {
  std::uint64_t rx_rate = 0, tx_rate = 0, rx_total = 0, tx_total = 0;
};

struct HostInfo {
  std::string name, os, kernel, arch;
  std::uint64_t uptime = 0;
};

struct ProcessStats {
  std::uint32_t pid = 0;
  std::string name;
  float cpu = 0;
  std::uint64_t memory = 0, disk_read = 0, disk_written = 0, run_time = 0;
  std::optional<std::string> user;
  bool killable = false;
  std::optional<std::string> refusal;  // kill_process's answer for it, when it is not killable
};

struct SystemStats {
  CpuStats cpu;
  MemoryStats memory;
  NetworkStats network;
  std::optional<BatteryStats> battery;
  std::vector<ProcessStats> processes;
  HostInfo host;
};

void to_json(Json& j, const SystemStats& s);

// A 32-bit float as the shortest decimal that reads back as the same float; null when not finite.
Json f32_json(float value);

// Whole seconds from `since` to `now`.
std::int64_t whole_seconds(MonoTime since, MonoTime now);
// Seconds as a float, for rates.
double seconds_between(MonoTime since, MonoTime now);

class Sampler {
 public:
  // The machine's figures and the monotonic clock.
  Sampler();
  Sampler(std::unique_ptr<SystemFigures> figures, MonoClock clock);

  // True when a battery read is due now; the attempt is counted from here. The read itself runs
  // without the lock (on macOS it is a child program) and is handed to store_battery.
  bool battery_due();
  void store_battery(std::optional<BatteryStats> battery);

  SystemStats sample();

  MonoTime now() const { return clock_(); }

  // The network list's cache, used by process_network only.
  std::vector<ProcessUsage> net_rows;
  std::optional<MonoTime> net_at;
  std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>> net_prev;
  bool net_busy = false;

 private:
  void refresh_processes();

  std::unique_ptr<SystemFigures> sys_;
  MonoClock clock_;
  std::optional<BatteryStats> battery_;
  std::map<std::uint32_t, std::string> users_;
  std::vector<ProcessStats> processes_;
  std::vector<ProcessFigures> table_;
  std::optional<MonoTime> last_sample_, last_procs_, last_battery_;
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> interfaces_;  // name to totals
  std::vector<float> per_core_;
  std::string brand_;
};

}  // namespace zelvo
