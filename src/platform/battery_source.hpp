#pragma once
// The battery as a registry-style dictionary: the keys and units that the macOS registry uses
// ("CurrentCapacity", "Voltage" in millivolts, ...). The Linux half maps
// /sys/class/power_supply into the same keys, so one derivation serves both.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvo {

struct RegistryValue {
  enum class Kind { other, boolean, integer, text, dict, array };
  Kind kind = Kind::other;
  bool boolean = false;
  std::int64_t integer = 0;
  std::string text;
  // A dictionary's keys in order, beside its values; an array has values only.
  std::vector<std::string> keys;
  std::vector<RegistryValue> items;

  // The value under `key` of a dictionary; none for any other kind or a missing key.
  const RegistryValue* find(std::string_view key) const {
    if (kind != Kind::dict) return nullptr;
    for (size_t i = 0; i < keys.size() && i < items.size(); ++i) {
      if (keys[i] == key) return &items[i];
    }
    return nullptr;
  }
  static RegistryValue of_integer(std::int64_t v) { RegistryValue r; r.kind = Kind::integer; r.integer = v; return r; }
  static RegistryValue of_boolean(bool v) { RegistryValue r; r.kind = Kind::boolean; r.boolean = v; return r; }
  static RegistryValue of_text(std::string v) { RegistryValue r; r.kind = Kind::text; r.text = std::move(v); return r; }
  static RegistryValue dict() { RegistryValue r; r.kind = Kind::dict; return r; }
  RegistryValue& set(std::string key, RegistryValue v) {
    keys.push_back(std::move(key));
    items.push_back(std::move(v));
    return *this;
  }
};

// The battery dictionary, or none when the machine has no battery or it cannot be read. May block
// (a battery's attribute files are read from its controller; macOS runs `ioreg`): a runtime
// worker or the blocking pool, never the main loop.
std::optional<RegistryValue> read_battery_dictionary();

// The Linux mapping from a power_supply folder (normally "/sys/class/power_supply"): the first
// entry of type Battery that does not power a device (scope Device, a mouse or a headset). May
// block as read_battery_dictionary does, on the same threads.
std::optional<RegistryValue> battery_dictionary_from_sysfs(const std::string& power_supply_folder);

// One entry of that folder as read: its name, and the text of each attribute file the mapping
// uses, empty when the file is missing.
struct PowerSupplyTexts {
  std::string name;  // entries are taken in byte order of their names
  std::string type, scope, online, capacity, status;
  std::string energy_full, energy_now, energy_full_design, charge_full, charge_now, charge_full_design;
  std::string cycle_count, temp, time_to_empty_now, voltage_now, current_now, power_now;
};
// The attribute files, each with the member it is read into.
inline constexpr std::pair<const char*, std::string PowerSupplyTexts::*> kPowerSupplyFiles[] = {
    {"type", &PowerSupplyTexts::type},
    {"scope", &PowerSupplyTexts::scope},
    {"online", &PowerSupplyTexts::online},
    {"capacity", &PowerSupplyTexts::capacity},
    {"status", &PowerSupplyTexts::status},
    {"energy_full", &PowerSupplyTexts::energy_full},
    {"energy_now", &PowerSupplyTexts::energy_now},
    {"energy_full_design", &PowerSupplyTexts::energy_full_design},
    {"charge_full", &PowerSupplyTexts::charge_full},
    {"charge_now", &PowerSupplyTexts::charge_now},
    {"charge_full_design", &PowerSupplyTexts::charge_full_design},
    {"cycle_count", &PowerSupplyTexts::cycle_count},
    {"temp", &PowerSupplyTexts::temp},
    {"time_to_empty_now", &PowerSupplyTexts::time_to_empty_now},
    {"voltage_now", &PowerSupplyTexts::voltage_now},
    {"current_now", &PowerSupplyTexts::current_now},
    {"power_now", &PowerSupplyTexts::power_now},
};

// The same mapping over texts already read. Any thread; does not block. Pure: any text is taken, and every figure is range
// checked before arithmetic, so no driver's value can overflow or divide by zero.
std::optional<RegistryValue> battery_dictionary_from_supplies(std::vector<PowerSupplyTexts> supplies);

}  // namespace zelvo
