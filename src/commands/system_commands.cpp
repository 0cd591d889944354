#include "commands/system_commands.hpp"

#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "platform/signaller.hpp"
#include "system/kill_rules.hpp"
#include "system/lists.hpp"

namespace zelvo {
namespace {

constexpr const char* kSamplerUnavailable = "System sampler is unavailable";
constexpr const char* kCacheUnavailable = "Energy cache is unavailable";

Answer rows_answer(const std::vector<ProcessUsage>& rows) { return Answer::fulfil(Json(rows)); }

// Clears a busy flag when the task leaves before the run's result is stored, whatever the path.
template <class T, class F>
class BusyGuard {
 public:
  BusyGuard(Guarded<T>& guarded, F clear) : guarded_(guarded), clear_(std::move(clear)) {}
  BusyGuard(const BusyGuard&) = delete;
  ~BusyGuard() {
    if (armed_) {
      try {
        guarded_.with([this](T& value) { clear_(value); return 0; });
      } catch (...) {
      }
    }
  }
  void disarm() { armed_ = false; }

 private:
  Guarded<T>& guarded_;
  F clear_;
  bool armed_ = true;
};

// Runs a list's measurement on the blocking pool; a failure of the pool task itself becomes an
// error with the list's prefix, handled like a failed run.
template <class F>
asio::awaitable<std::invoke_result_t<F&>> run_measurement(F& work, const char* prefix) {
  std::optional<std::invoke_result_t<F&>> run;
  std::string failure;
  try {
    run.emplace(co_await on_blocking_pool(work));
  } catch (...) {
    failure = failure_text(prefix, std::current_exception());
  }
  if (!run) run.emplace(Error{failure});
  co_return std::move(*run);
}

// The answer of a list after its run: the lock's state, then the run's rows or error.
Answer list_answer(const std::optional<Result<std::vector<ProcessUsage>>>& result, const char* unavailable) {
  if (!result) return Answer::reject(unavailable);
  if (!*result) return Answer::reject(result->error());
  return rows_answer(**result);
}

}  // namespace

// The snapshot under the lock, with a battery reading taken just before when one was due.
static Answer snapshot_answer(Guarded<Sampler>& sampler, const std::optional<std::optional<BatteryStats>>& battery) {
  auto snapshot = sampler.with([&](Sampler& s) {
    if (battery) s.store_battery(*battery);
    return s.sample();
  });
  if (!snapshot) return Answer::reject(kSamplerUnavailable);
  return Answer::fulfil(Json(*snapshot));
}

asio::awaitable<Answer> system_stats_command(Args, SharedState& state) {
  // The battery is read right here on the worker, never queued on the blocking pool, where it
  // could wait behind every scan and search in flight while the live view shows nothing new. It
  // is short (a few sysfs files; on macOS one run of the registry program, at most every 5 s) and
  // taken outside the lock, so the other users of the sampler do not wait for it.
  auto due = state.sampler.with([](Sampler& s) { return s.battery_due(); });
  if (!due) co_return Answer::reject(kSamplerUnavailable);
  std::optional<std::optional<BatteryStats>> battery;
  if (*due) battery.emplace(state.read_battery());
  co_return snapshot_answer(state.sampler, battery);
}

asio::awaitable<Answer> process_energy(Guarded<EnergyCache>& cache, bool force, EnergyMeasurer measure,
                                       MonoClock clock) {
  // Stamped at the start, so a poll every 30 s finds the last list 30 s old and measures again.
  MonoTime started = clock();
  auto cached = cache.with([&](EnergyCache& c) { return energy_begin(c, force, started); });
  if (!cached) co_return Answer::reject(kCacheUnavailable);
  if (*cached) co_return rows_answer(**cached);

  auto clear = [](EnergyCache& c) { c.busy = false; };
  BusyGuard<EnergyCache, decltype(clear)> guard(cache, clear);
  auto work = [measure = std::move(measure)]() -> Result<std::vector<ProcessUsage>> {
    auto readings = measure();
    if (!readings) return Error{readings.error()};
    return energy_rows(*readings);
  };
  auto run = co_await run_measurement(work, "Energy sampling failed: ");
  auto result = cache.with([&](EnergyCache& c) { return energy_finish(c, std::move(run), started); });
  guard.disarm();
  co_return list_answer(result, kCacheUnavailable);
}

asio::awaitable<Answer> process_network(Guarded<Sampler>& sampler, TrafficReader read) {
  std::optional<MonoTime> started;
  auto cached = sampler.with([&](Sampler& s) {
    started = s.now();
    return network_begin(s, *started);
  });
  if (!cached) co_return Answer::reject(kSamplerUnavailable);
  if (*cached) co_return rows_answer(**cached);

  auto clear = [](Sampler& s) { s.net_busy = false; };
  BusyGuard<Sampler, decltype(clear)> guard(sampler, clear);
  auto work = [read = std::move(read)] { return read(); };
  auto run = co_await run_measurement(work, "Network sampling failed: ");
  auto result = sampler.with([&](Sampler& s) { return network_finish(s, std::move(run), *started); });
  guard.disarm();
  co_return list_answer(result, kSamplerUnavailable);
}

Answer kill_process(Guarded<Sampler>& sampler, std::uint32_t pid, bool force) {
  const auto own = static_cast<std::uint32_t>(::getpid());
  // Never a pid that kill() would read as a process group or as "every process".
  if (pid < 2) return Answer::reject("Refusing to signal the init process.");
  if (pid == own) return Answer::reject("That is Zelvo itself.");
  if (pid > 0x7fffffffu) return Answer::reject("Process " + std::to_string(pid) + " is no longer running.");

  auto of_this_app = [own](const HeldProcess& p) {
    return p.pid == own || std::find(p.ancestors.begin(), p.ancestors.end(), own) != p.ancestors.end();
  };
  std::optional<HeldProcess> held;
  auto refusal = sampler.with([&](Sampler&) -> std::optional<std::string> {
    held = hold_process(pid);
    if (!held) {
      // A thread id is no process of its own: a thread of the application is the application.
      if (auto leader = process_of_thread(pid)) {
        if (auto whole = hold_process(*leader)) {
          if (of_this_app(*whole)) return "That is Zelvo itself.";
          return thread_refusal(pid, whole->name, *leader);
        }
      }
      return "Process " + std::to_string(pid) + " is no longer running.";
    }
    return kill_refusal({.pid = pid, .name = held->name, .uid = held->uid, .of_this_app = of_this_app(*held),
                         .kernel_thread = held->kernel_thread},
                        static_cast<std::uint32_t>(::getuid()));
  });
  if (!refusal) return Answer::reject(kSamplerUnavailable);
  if (*refusal) return Answer::reject(**refusal);
  auto sent = send_signal(*held, force ? SIGKILL : SIGTERM);
  if (!sent) return Answer::reject("Could not signal process " + std::to_string(pid) + ": " + sent.error());
  return Answer::fulfil(nullptr);
}

asio::awaitable<Answer> process_energy_command(Args args, SharedState& state) {
  bool force = args.boolean("force");
  co_return co_await process_energy(state.cache, force, measure_energy_readings,
                                    [] { return std::chrono::steady_clock::now(); });
}

asio::awaitable<Answer> process_network_command(Args, SharedState& state) {
  co_return co_await process_network(state.sampler, read_traffic);
}

asio::awaitable<Answer> kill_process_command(Args args, SharedState& state) {
  std::uint32_t pid = args.u32("pid");
  bool force = args.boolean("force");
  co_return kill_process(state.sampler, pid, force);
}

}  // namespace zelvo
