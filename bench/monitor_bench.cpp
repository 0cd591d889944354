// Processor time of the system monitor against top over the same minute: one system_stats call
// per second through the command table (the answer written as the page receives it), then one
// energy and one network measurement, while `top -b -d 1` runs beside it.
//
//   monitor_bench [SECONDS=60]
//   monitor_bench busy [ROUNDS=5] [TASKS=128] [TASK_MS=2000]
//
// `busy`: the blocking pool filled with TASKS tasks that each take TASK_MS, then system_stats
// with its battery read due (a fresh sampler each round); prints each answer's time.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/child_process.hpp"
#include "bridge/runtime.hpp"
#include "commands/command.hpp"
#include "commands/dispatch.hpp"

using namespace zelvo;

namespace {

double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One call through the handler; the answer's envelope text is what the bridge would send.
size_t call(CommandHandler& handler, const std::string& name, Json args = Json::object()) {
  std::promise<size_t> done;
  Call c{name, std::move(args), Reply(name, [&done](Answer a) { done.set_value(envelope_text(a).size()); })};
  handler(c);
  return done.get_future().get();
}

}  // namespace

int busy_mode(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const int tasks = argc > 2 ? std::atoi(argv[2]) : 128;
  const int task_ms = argc > 3 ? std::atoi(argv[3]) : 2000;
  {
    SharedState warm;
    CommandHandler handler(command_table(), warm);
    call(handler, "system_stats");  // the runtime and the first process table, outside the figures
  }
  std::printf("blocking pool: %d tasks of %d ms each queued before every call\n", tasks, task_ms);
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    auto left = std::make_shared<std::atomic<int>>(tasks);
    for (int i = 0; i < tasks; ++i) {
      asio::post(Runtime::get().blocking(), [task_ms, left] {
        std::this_thread::sleep_for(std::chrono::milliseconds(task_ms));
        left->fetch_sub(1);
      });
    }
    SharedState state;  // its battery read is due at once
    CommandHandler handler(command_table(), state);
    const auto t0 = std::chrono::steady_clock::now();
    call(handler, "system_stats");
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("round %d: system_stats answered in %.1f ms (%d pool tasks still to finish)\n", r + 1, ms, left->load());
    times.push_back(ms);
    while (left->load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::sort(times.begin(), times.end());
  std::printf("median %.1f ms, longest %.1f ms\n", times[times.size() / 2], times.back());
  std::fflush(stdout);
  std::_Exit(0);
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "busy") return busy_mode(argc - 1, argv + 1);
  int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  SharedState state;
  CommandHandler handler(command_table(), state);
  call(handler, "system_stats");  // the runtime and the first process table, outside the figures

  auto top = std::async(std::launch::async, [seconds] {
    return run_program({"top", "-b", "-d", "1", "-n", std::to_string(seconds + 1)},
                       {.timeout = std::chrono::seconds(seconds + 30)});
  });

  double before = cpu_seconds(RUSAGE_SELF);
  size_t bytes = 0;
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < seconds; ++i) {
    bytes += call(handler, "system_stats");
    next += std::chrono::seconds(1);
    std::this_thread::sleep_until(next);
  }
  double stats = cpu_seconds(RUSAGE_SELF) - before;
  auto top_run = top.get();
  double top_cpu = cpu_seconds(RUSAGE_CHILDREN);

  before = cpu_seconds(RUSAGE_SELF);
  size_t energy_bytes = call(handler, "process_energy", {{"force", true}});
  double energy = cpu_seconds(RUSAGE_SELF) - before;
  before = cpu_seconds(RUSAGE_SELF);
  size_t network_bytes = call(handler, "process_network");
  double network = cpu_seconds(RUSAGE_SELF) - before;

  std::printf("system_stats at 1 Hz over %d s: %.3f s processor (%.2f ms per call, %zu answer bytes per call)\n",
              seconds, stats, stats / seconds * 1000, bytes / static_cast<size_t>(seconds));
  std::printf("top -b -d 1 over the same %d s: %.3f s processor%s\n", seconds, top_cpu,
              top_run && top_run->succeeded() ? "" : " (top did not finish normally)");
  std::printf("ratio system_stats / top: %.3f (target at most 0.5)\n", top_cpu > 0 ? stats / top_cpu : 0.0);
  std::printf("process_energy, one measurement: %.3f s processor (%zu answer bytes)\n", energy, energy_bytes);
  std::printf("process_network, one measurement: %.3f s processor (%zu answer bytes)\n", network, network_bytes);
  std::fflush(stdout);
  std::_Exit(0);
}
