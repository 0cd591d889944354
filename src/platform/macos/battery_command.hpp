#pragma once
// What the macOS battery reading sends to `ioreg`, and how its property-list output is read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/battery_source.hpp"

namespace zelvo {

// The AppleSmartBattery entries as a property list.
std::vector<std::string> ioreg_battery_argv();

}  // namespace zelvo
