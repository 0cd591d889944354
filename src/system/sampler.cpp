/*
 * Keeps the readings that need an earlier snapshot and turns them into one SystemStats per
 * sample() call. The constructor primes the interface and process figures and reads the user names
 * once. Each sample measures interface deltas against the last call, refreshes the process rows
 * when 2 or more whole seconds have passed, and attaches the last battery handed to store_battery.
 * Battery reading is split: the caller asks battery_due under the lock, reads outside it, then
 * stores the result. The to_json functions turn non-finite numbers into null.
 */
#include "system/sampler.hpp"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <set>

#include "base/number_text.hpp"
#include "base/text.hpp"
#include "system/kill_rules.hpp"

namespace zelvo {
namespace {

// The count taken from each of the CPU and memory orders, so at most 50 rows before duplicates
// merge.
constexpr size_t kGroup = 25;

// Larger first under the IEEE 754 total order, so NaN readings cannot break the sort.
bool cpu_before(float a, float b) {
  // Same flip as for doubles: negative patterns have their low 31 bits inverted, so a NaN with a
  // clear sign bit sorts above every number.
  auto key = [](float f) {
    auto bits = std::bit_cast<std::int32_t>(f);
    return bits < 0 ? bits ^ 0x7fffffff : bits;
  };
  return key(a) > key(b);
}

// JSON holds no NaN or infinity, so they become null.
Json f64_json(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

std::string trim_unicode(std::string_view s) {
  // ASCII white space and no-break space at the ends; brand texts hold nothing more exotic.
  s = trim_ascii(s);
  while (s.starts_with("\xc2\xa0")) s = trim_ascii(s.substr(2));
  while (s.ends_with("\xc2\xa0")) s = trim_ascii(s.substr(0, s.size() - 2));
  return std::string(s);
}

}  // namespace

Json f32_json(float value) {
  if (!std::isfinite(value)) return nullptr;
  char buf[32];
  // Shortest text for the float, then read as a double: 0.1f gives 0.1 rather than
  // 0.10000000149011612.
  auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  double widened = 0;
  std::from_chars(buf, end, widened);
  return widened;
}

std::int64_t whole_seconds(MonoTime since, MonoTime now) {
  // Truncates toward zero: 4.9 s gives 4.
  return std::chrono::duration_cast<std::chrono::seconds>(now - since).count();
}

double seconds_between(MonoTime since, MonoTime now) { return std::chrono::duration<double>(now - since).count(); }

Sampler::Sampler() : Sampler(make_system_figures(), [] { return std::chrono::steady_clock::now(); }) {}

Sampler::Sampler(std::unique_ptr<SystemFigures> figures, MonoClock clock)
    : sys_(std::move(figures)), clock_(std::move(clock)) {
  per_core_ = sys_->cpu_use();
  brand_ = trim_unicode(sys_->cpu_brand());
  table_ = sys_->processes();
  // Priming interfaces_ makes the first sample's deltas start from construction, not from zero.
  for (auto& i : sys_->interfaces()) interfaces_[i.name] = {i.rx, i.tx};
  // User names are read only here, so a user added later shows no name.
  users_ = sys_->users();
}

bool Sampler::battery_due() {
  auto now = clock_();
  if (last_battery_ && whole_seconds(*last_battery_, now) < 5) return false;
  // Counted from the attempt, so a slow or failed read still waits 5 s before the next.
  last_battery_ = now;
  return true;
}

void Sampler::store_battery(std::optional<BatteryStats> battery) { battery_ = std::move(battery); }

void Sampler::refresh_processes() {
  table_ = sys_->processes();
  std::vector<const ProcessFigures*> by_cpu;
  for (const auto& p : table_) by_cpu.push_back(&p);
  auto by_memory = by_cpu;
  std::stable_sort(by_cpu.begin(), by_cpu.end(), [](auto* a, auto* b) { return cpu_before(a->cpu, b->cpu); });
  std::stable_sort(by_memory.begin(), by_memory.end(), [](auto* a, auto* b) { return a->memory.value_or(0) > b->memory.value_or(0); });
  // Pointers into table_, which stays unchanged until the next refresh.
  std::vector<const ProcessFigures*> chosen(by_cpu.begin(), by_cpu.begin() + std::min(kGroup, by_cpu.size()));
  chosen.insert(chosen.end(), by_memory.begin(), by_memory.begin() + std::min(kGroup, by_memory.size()));
  // Sorting by pid puts a process picked by both orders next to itself, so unique removes the
  // second copy.
  std::stable_sort(chosen.begin(), chosen.end(), [](auto* a, auto* b) {
    return static_cast<std::int32_t>(a->pid) < static_cast<std::int32_t>(b->pid);
  });
  chosen.erase(std::unique(chosen.begin(), chosen.end(), [](auto* a, auto* b) { return a->pid == b->pid; }), chosen.end());

  // The application and everything it started (the web view's helpers) count as the application.
  std::map<std::uint32_t, std::uint32_t> parent;
  for (const auto& p : table_) parent[p.pid] = p.ppid;
  const auto own = static_cast<std::uint32_t>(::getpid());
  auto of_this_app = [&](std::uint32_t pid) {
    // The step limit stops a loop in the parent table; pid 0 or an unknown parent ends the walk as
    // not this app.
    for (int steps = 0; pid != 0 && steps < 4096; ++steps) {
      if (pid == own) return true;
      auto it = parent.find(pid);
      if (it == parent.end()) return false;
      pid = it->second;
    }
    return false;
  };
  const auto uid = static_cast<std::uint32_t>(::getuid());

  processes_.clear();
  for (const auto* chosen_process : chosen) {
    // A process whose memory could not be read has ended (or is ending): it is no row, rather
    // than one that shows 0 B.
    if (!chosen_process->memory) continue;
    ProcessFigures shown = *chosen_process;
    // Disk figures are filled on a copy, leaving table_ as it was read.
    sys_->fill_disk(shown);
    const auto* p = &shown;
    ProcessStats row;
    row.pid = p->pid;
    row.name = lossy_utf8(p->name);
    row.cpu = p->cpu;
    row.memory = *p->memory;
    row.disk_read = p->disk_read;
    row.disk_written = p->disk_written;
    row.run_time = p->run_time;
    if (p->uid) {
      if (auto u = users_.find(*p->uid); u != users_.end()) row.user = lossy_utf8(u->second);
    }
    row.refusal = kill_refusal(
        {.pid = p->pid, .name = p->name, .uid = p->uid, .of_this_app = of_this_app(p->pid), .kernel_thread = p->kernel_thread},
        uid);
    row.killable = !row.refusal;
    processes_.push_back(std::move(row));
  }
}

SystemStats Sampler::sample() {
  auto now = clock_();
  double dt = last_sample_ ? seconds_between(*last_sample_, now) : 0;
  last_sample_ = now;

  per_core_ = sys_->cpu_use();
  auto memory = sys_->memory();
  std::uint64_t rx_delta = 0, tx_delta = 0, rx_total = 0, tx_total = 0;
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> seen;
  for (const auto& i : sys_->interfaces()) {
    auto old = interfaces_.find(i.name);
    // An interface new since the last call adds to the totals but not to the deltas; one that
    // vanished drops out of interfaces_.
    if (old != interfaces_.end()) {
      // A counter that went back (the interface was reset) moved nothing.
      rx_delta = saturating_add(rx_delta, i.rx >= old->second.first ? i.rx - old->second.first : 0);
      tx_delta = saturating_add(tx_delta, i.tx >= old->second.second ? i.tx - old->second.second : 0);
    }
    rx_total = saturating_add(rx_total, i.rx);
    tx_total = saturating_add(tx_total, i.tx);
    seen[i.name] = {i.rx, i.tx};
  }
  interfaces_ = std::move(seen);

  if (!last_procs_ || whole_seconds(*last_procs_, now) >= 2) {
    refresh_processes();
    last_procs_ = now;
  }

  SystemStats s;
  s.cpu.per_core = per_core_;
  s.cpu.core_count = per_core_.size();
  float sum = 0;
  for (float f : per_core_) sum += f;
  // The mean of the per-core figures; no cores gives 0 and an empty brand.
  s.cpu.usage = per_core_.empty() ? 0.0f : sum / static_cast<float>(per_core_.size());
  s.cpu.brand = per_core_.empty() ? std::string() : brand_;
  auto host = sys_->host();
  s.cpu.load_avg = host.load_avg;
  // On the first call dt is 0, so the rates stay 0; a gap under 50 ms also leaves them 0.
  if (dt >= 0.05) {
    s.network.rx_rate = saturating_u64(static_cast<double>(rx_delta) / dt);
    s.network.tx_rate = saturating_u64(static_cast<double>(tx_delta) / dt);
  }
  s.network.rx_total = rx_total;
  s.network.tx_total = tx_total;
  s.memory = {memory.total, memory.used, memory.available, memory.swap_total,
              memory.swap_total >= memory.swap_free ? memory.swap_total - memory.swap_free : 0};
  s.host = {lossy_utf8(host.name), lossy_utf8(host.os), lossy_utf8(host.kernel), lossy_utf8(host.arch), host.uptime};
  s.processes = processes_;
  s.battery = battery_;
  return s;
}

void to_json(Json& j, const SystemStats& s) {
  Json per_core = Json::array();
  for (float f : s.cpu.per_core) per_core.push_back(f32_json(f));
  Json processes = Json::array();
  for (const auto& p : s.processes) {
    processes.push_back({{"pid", p.pid}, {"name", p.name}, {"cpu", f32_json(p.cpu)}, {"memory", p.memory},
                         {"disk_read", p.disk_read}, {"disk_written", p.disk_written}, {"run_time", p.run_time},
                         {"user", optional_json(p.user)}, {"killable", p.killable},
                         {"refusal", optional_json(p.refusal)}});
  }
  j = Json::object();
  j["cpu"] = {{"usage", f32_json(s.cpu.usage)}, {"per_core", per_core}, {"core_count", s.cpu.core_count},
              {"brand", s.cpu.brand},
              {"load_avg", Json::array({f64_json(s.cpu.load_avg[0]), f64_json(s.cpu.load_avg[1]), f64_json(s.cpu.load_avg[2])})}};
  j["memory"] = {{"total", s.memory.total}, {"used", s.memory.used}, {"available", s.memory.available},
                 {"swap_total", s.memory.swap_total}, {"swap_used", s.memory.swap_used}};
  j["network"] = {{"rx_rate", s.network.rx_rate}, {"tx_rate", s.network.tx_rate},
                  {"rx_total", s.network.rx_total}, {"tx_total", s.network.tx_total}};
  j["battery"] = optional_json(s.battery);
  j["processes"] = std::move(processes);
  j["host"] = {{"name", s.host.name}, {"os", s.host.os}, {"kernel", s.host.kernel}, {"arch", s.host.arch},
               {"uptime", s.host.uptime}};
}

void to_json(Json& j, const ProcessUsage& u) {
  // value goes through f64_json, so a NaN reading becomes null.
  j = {{"pid", u.pid}, {"name", u.name}, {"value", f64_json(u.value)},
       {"rx", u.rx}, {"tx", u.tx}, {"rx_rate", u.rx_rate}, {"tx_rate", u.tx_rate}};
}

}  // namespace zelvo
