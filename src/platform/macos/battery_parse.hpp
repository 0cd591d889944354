#pragma once
#include <optional>
#include <string_view>

#include "platform/battery_source.hpp"

namespace zelvo {

// The battery dictionary from `ioreg -a` output: an XML property list whose top level is an array
// with a dictionary first. None when it does not parse or has another shape. Integers outside the
// signed 64-bit range, reals, dates and data read as Kind::other.
std::optional<RegistryValue> parse_ioreg_battery(std::string_view xml);

}  // namespace zelvo
