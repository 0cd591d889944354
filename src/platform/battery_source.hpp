#pragma once
// The battery as a registry-style dictionary: the keys and units that the macOS registry uses
// ("CurrentCapacity", "Voltage" in millivolts, ...). The Linux half maps
// /sys/class/power_supply into the same keys, so one derivation serves both.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// The battery dictionary, or none when the machine has no battery or it cannot be read.
std::optional<RegistryValue> read_battery_dictionary();

// The Linux mapping from a power_supply folder (normally "/sys/class/power_supply"): the first
// entry of type Battery that does not power a device (scope Device, a mouse or a headset).
std::optional<RegistryValue> battery_dictionary_from_sysfs(const std::string& power_supply_folder);

}  // namespace zelvo
