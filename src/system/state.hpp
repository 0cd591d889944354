#pragma once
// The system monitor's shared values, registered at start-up behind their mutexes.
#include <chrono>
#include <optional>
#include <vector>

#include "system/sampler.hpp"
#include "system/usage.hpp"

namespace zelvo {

struct EnergyCache {
  std::vector<ProcessUsage> rows;
  // Start of the last good measurement: a poll every 30 s then finds it 30 s old, not 29.
  std::optional<std::chrono::steady_clock::time_point> at;
  bool busy = false;  // a measurement is in flight
};

}  // namespace zelvo
