/*
 * Declares the battery record the page receives. battery_from builds it from one battery
 * dictionary, read_battery reads the machine's own, and to_json writes it for the page. Percent
 * and the four flags always hold a value, while each optional figure can stay empty when a reading
 * does not give it.
 */
#pragma once
// Battery and power figures derived from the registry-style battery dictionary.
#include <cstdint>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "platform/battery_source.hpp"

namespace zelvo {

struct BatteryStats {
  double percent = 0;
  bool charging = false;
  bool plugged_in = false;
  bool fully_charged = false;
  std::optional<std::uint64_t> cycle_count;
  std::optional<double> health;
  std::optional<std::uint64_t> design_capacity;
  std::optional<std::uint64_t> current_capacity;
  std::optional<double> temperature;
  std::optional<std::uint64_t> minutes_remaining;
  std::optional<double> watts;
  std::optional<double> voltage;
  std::optional<double> amperage;
  std::optional<std::string> adapter_name;
  std::optional<double> adapter_watts;
  std::optional<double> power_in;
  std::optional<double> system_load;
  std::optional<double> battery_flow;
  std::optional<double> adapter_loss;
};

void to_json(Json& j, const BatteryStats& b);

BatteryStats battery_from(const RegistryValue& battery);

// The machine's battery, or none.
std::optional<BatteryStats> read_battery();

}  // namespace zelvo
