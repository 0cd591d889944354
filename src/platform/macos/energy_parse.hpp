#pragma once
#include <string_view>
#include <vector>

#include "platform/energy_probe.hpp"

namespace zelvo {

// The rows of the second sample of `top`'s output (UTF-8), in its order: only lines after the
// second "PID" header count, since the first sample has no interval to measure over.
std::vector<EnergyReading> parse_top_energy(std::string_view text);

}  // namespace zelvo
