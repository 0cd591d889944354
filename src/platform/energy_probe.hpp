#pragma once
// Per-process energy impact over about one second. The Linux half takes two /proc readings one
// second apart: the processor percent over that second (all threads) plus the wake-ups per second
// (context switches of all threads) divided by 20.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace zelvo {

struct EnergyReading {
  std::uint32_t pid = 0;
  std::string name;  // UTF-8
  double value = 0;
};

// Every process measured, in no particular order; the error is a page-facing text. Blocks for
// about a second (Linux: it sleeps between its readings; macOS: it waits for `top`): the blocking
// pool only.
Result<std::vector<EnergyReading>> measure_energy_readings();

}  // namespace zelvo
