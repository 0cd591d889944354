#pragma once
#include <string_view>
#include <vector>

#include "platform/network_probe.hpp"

namespace zelvo {

// `nettop`'s comma-separated lines after the header: "name.pid,bytes_in,bytes_out,...".
std::vector<TrafficReading> parse_nettop(std::string_view text);

}  // namespace zelvo
