#pragma once
// What the macOS energy reading sends to `top`, and how its output is read.
#include <string>
#include <string_view>
#include <vector>

#include "platform/energy_probe.hpp"

namespace zelvo {

// Two samples of 40 processes ordered by power: process id, command, processor use, power.
std::vector<std::string> top_energy_argv();

}  // namespace zelvo
