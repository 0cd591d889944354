/*
 * Estimates each process's energy use from two /proc snapshots taken one second apart.
 * read_counters records, per pid, the name, start time, user plus system ticks and context
 * switches summed over every thread. measure_energy_readings keeps only pids found in both
 * snapshots with an unchanged start time, and scores each by its processor share in percent plus
 * wakeups per second divided by 20.
 */
#include "platform/energy_probe.hpp"

#include <unistd.h>

#include <chrono>
#include <thread>
#include <unordered_map>

#include "base/may_block.hpp"
#include "base/number_text.hpp"
#include "base/text.hpp"
#include "platform/linux/proc_parse.hpp"

namespace zelvo {
namespace {

struct Counters {
  std::string name;
  std::uint64_t starttime = 0, ticks = 0, switches = 0;
};


std::unordered_map<std::uint32_t, Counters> read_counters() {
  std::unordered_map<std::uint32_t, Counters> out;
  for (const auto& name : proc::numeric_entries("/proc")) {
    auto pid = parse_unsigned<std::uint32_t>(name);
    if (!pid) continue;
    std::string dir = "/proc/" + name;
    auto stat = proc::parse_pid_stat(proc::read_text(dir + "/stat").value_or(""));
    if (!stat) continue;
    Counters c{proc::process_name(dir, stat->name), stat->starttime, saturating_add(stat->utime, stat->stime), 0};
    for (const auto& tid : proc::numeric_entries(dir + "/task")) {
      c.switches = saturating_add(c.switches, proc::parse_context_switches(
                                                  proc::read_text(dir + "/task/" + tid + "/status").value_or("")));
    }
    out.emplace(*pid, std::move(c));
  }
  return out;
}

}  // namespace

Result<std::vector<EnergyReading>> measure_energy_readings() {
  ZELVO_MAY_BLOCK();
  // sysconf returns -1 when the tick rate is unknown, so 100 ticks a second is assumed then.
  double ticks_per_second = static_cast<double>(::sysconf(_SC_CLK_TCK));
  if (ticks_per_second <= 0) ticks_per_second = 100;
  auto start = std::chrono::steady_clock::now();
  auto before = read_counters();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  auto after = read_counters();
  // The elapsed time is measured rather than taken as one second, because both reads add to the
  // sleep.
  double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<EnergyReading> out;
  for (const auto& [pid, now] : after) {
    auto old = before.find(pid);
    // A process started within the second (or a reused pid) has no first reading to compare with.
    if (old == before.end() || old->second.starttime != now.starttime) continue;
    double ticks = now.ticks >= old->second.ticks ? static_cast<double>(now.ticks - old->second.ticks) : 0;
    double wakeups = now.switches >= old->second.switches ? static_cast<double>(now.switches - old->second.switches) : 0;
    // For example, 50 ticks at 100 a second over 1.0 s is 50 percent; 40 switches add 40 / 1.0 /
    // 20 = 2, for a score of 52.
    double cpu = ticks / ticks_per_second / dt * 100.0;
    out.push_back({pid, lossy_utf8(now.name), cpu + wakeups / dt / 20.0});
  }
  return out;
}

}  // namespace zelvo
