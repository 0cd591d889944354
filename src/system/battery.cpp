/*
 * Turns a battery's registry dictionary into BatteryStats and then into JSON. The helpers read one
 * typed entry each and give none when the entry is missing or of another kind. battery_from
 * derives charge percent, health, power and the adapter and telemetry fields from those entries.
 * read_battery pairs the dictionary read with that conversion.
 */
#include "system/battery.hpp"

#include <algorithm>
#include <cmath>

#include "base/text.hpp"

namespace zelvo {
namespace {

// A null dictionary, a missing key and a value of another kind all give none, so callers cannot
// tell them apart.
std::optional<std::int64_t> integer(const RegistryValue* dict, std::string_view key) {
  const RegistryValue* v = dict ? dict->find(key) : nullptr;
  if (!v || v->kind != RegistryValue::Kind::integer) return std::nullopt;
  return v->integer;
}

bool flag(const RegistryValue& dict, std::string_view key) {
  const RegistryValue* v = dict.find(key);
  return v && v->kind == RegistryValue::Kind::boolean && v->boolean;
}

// Zero is rejected here, unlike in non_negative, so a design capacity used as a divisor is never
// zero.
std::optional<std::uint64_t> positive(std::optional<std::int64_t> v) {
  if (!v || *v <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(*v);
}

std::optional<std::uint64_t> non_negative(std::optional<std::int64_t> v) {
  if (!v || *v < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*v);
}

std::optional<double> scaled(std::optional<std::int64_t> v, double divisor) {
  if (!v) return std::nullopt;
  return static_cast<double>(*v) / divisor;
}

}  // namespace

BatteryStats battery_from(const RegistryValue& d) {
  BatteryStats b;
  double current = static_cast<double>(integer(&d, "CurrentCapacity").value_or(0));
  std::int64_t max = integer(&d, "MaxCapacity").value_or(0);
  // A maximum of 100 means the current value is already a percent; otherwise it is a ratio, so
  // 4500 of 6000 gives 75. A missing or zero maximum leaves percent at its default.
  if (max == 100) b.percent = current;
  else if (max > 0) b.percent = current / static_cast<double>(max) * 100.0;
  b.charging = flag(d, "IsCharging");
  b.plugged_in = flag(d, "ExternalConnected");
  b.fully_charged = flag(d, "FullyCharged");
  b.cycle_count = non_negative(integer(&d, "CycleCount"));
  b.design_capacity = positive(integer(&d, "DesignCapacity"));
  auto nominal = integer(&d, "NominalChargeCapacity");
  // The raw value is used only when the nominal one is absent; a negative nominal value gives none
  // with no fallback.
  b.current_capacity = non_negative(nominal ? nominal : integer(&d, "AppleRawMaxCapacity"));
  if (b.current_capacity && b.design_capacity) {
    // Capped at 100, so 5200 over a design of 5000 reads as 100 rather than 104.
    b.health = std::min(static_cast<double>(*b.current_capacity) / static_cast<double>(*b.design_capacity) * 100.0, 100.0);
  }
  b.temperature = scaled(integer(&d, "Temperature"), 100);
  // Values outside 1 to 65534 leave the remaining time empty.
  if (auto t = integer(&d, "TimeRemaining"); t && *t >= 1 && *t <= 65534) b.minutes_remaining = static_cast<std::uint64_t>(*t);
  auto volts = integer(&d, "Voltage");
  if (!volts) volts = integer(&d, "AppleRawBatteryVoltage");
  auto amps = integer(&d, "Amperage");
  b.voltage = scaled(volts, 1000);
  b.amperage = scaled(amps, 1000);
  // Each factor is divided by 1000 above, so their product is divided by a million: -1500 and
  // 12000 give -18, with the sign taken from the amperage.
  if (volts && amps) b.watts = static_cast<double>(*amps) * static_cast<double>(*volts) / 1'000'000.0;
  const RegistryValue* adapter = d.find("AdapterDetails");
  if (adapter && adapter->kind == RegistryValue::Kind::dict) {
    if (const auto* name = adapter->find("Name"); name && name->kind == RegistryValue::Kind::text) {
      b.adapter_name = lossy_utf8(name->text);
    }
    // A zero or negative wattage leaves adapter_watts empty.
    if (auto w = positive(integer(adapter, "Watts"))) b.adapter_watts = static_cast<double>(*w);
  }
  const RegistryValue* power = d.find("PowerTelemetryData");
  if (power && power->kind == RegistryValue::Kind::dict) {
    b.power_in = scaled(integer(power, "SystemPowerIn"), 1000);
    b.system_load = scaled(integer(power, "SystemLoad"), 1000);
    b.battery_flow = scaled(integer(power, "BatteryPower"), 1000);
    b.adapter_loss = scaled(integer(power, "AdapterEfficiencyLoss"), 1000);
  }
  return b;
}

// Every key is written each time; the optional fields go through optional_json, so a key exists
// even when its value was never read.
void to_json(Json& j, const BatteryStats& b) {
  j = Json::object();
  j["percent"] = b.percent;
  j["charging"] = b.charging;
  j["plugged_in"] = b.plugged_in;
  j["fully_charged"] = b.fully_charged;
  j["cycle_count"] = optional_json(b.cycle_count);
  j["health"] = optional_json(b.health);
  j["design_capacity"] = optional_json(b.design_capacity);
  j["current_capacity"] = optional_json(b.current_capacity);
  j["temperature"] = optional_json(b.temperature);
  j["minutes_remaining"] = optional_json(b.minutes_remaining);
  j["watts"] = optional_json(b.watts);
  j["voltage"] = optional_json(b.voltage);
  j["amperage"] = optional_json(b.amperage);
  j["adapter_name"] = optional_json(b.adapter_name);
  j["adapter_watts"] = optional_json(b.adapter_watts);
  j["power_in"] = optional_json(b.power_in);
  j["system_load"] = optional_json(b.system_load);
  j["battery_flow"] = optional_json(b.battery_flow);
  j["adapter_loss"] = optional_json(b.adapter_loss);
}

// None only when no dictionary could be read; a dictionary that was read always yields stats, even
// if few of its fields are filled.
std::optional<BatteryStats> read_battery() {
  auto dict = read_battery_dictionary();
  if (!dict) return std::nullopt;
  return battery_from(*dict);
}

}  // namespace zelvo
