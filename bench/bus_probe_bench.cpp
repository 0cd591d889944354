// What the start's look at the session bus costs an ordinary start: the probe against the bus that
// DBUS_SESSION_BUS_ADDRESS names, run under a real one:
//
//   dbus-run-session -- build/bench/bus_probe_bench [RUNS=200]
//
// Prints what the bus was heard to do and the probe's median and slowest time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/session_bus.hpp"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  using zelvo::session_bus::Heard;
  std::vector<double> us;
  Heard heard = Heard::nothing;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    heard = zelvo::session_bus::probe(std::chrono::seconds(3));
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(us.begin(), us.end());
  const char* said = heard == Heard::answered ? "answered" : heard == Heard::silent ? "silent" : "nothing to ask";
  std::printf("%d probes, the bus %s: median %.0f us, slowest %.0f us\n", runs, said, us[us.size() / 2], us.back());
}
