#pragma once
// The system monitor's shared values, registered at start-up behind their mutexes.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvo {

// One row of the per-process energy and network lists.
struct ProcessUsage {
  std::uint32_t pid = 0;
  std::string name;
  double value = 0;
  std::uint64_t rx = 0;
  std::uint64_t tx = 0;
  std::uint64_t rx_rate = 0;
  std::uint64_t tx_rate = 0;
};

struct EnergyCache {
  std::vector<ProcessUsage> rows;
  std::optional<std::chrono::steady_clock::time_point> at;  // end of the last good measurement
  bool busy = false;                                        // a measurement is in flight
};

// Live readings kept between calls; its members arrive with the sampler.
struct Sampler {};

}  // namespace zelvo
