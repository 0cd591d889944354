// The battery from /sys/class/power_supply, in the registry's keys and units: capacities in mAh
// (or mWh), volts and amperes in thousandths, temperature in hundredths of a degree.
#include "platform/battery_source.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/may_block.hpp"
#include "base/number_text.hpp"
#include "platform/linux/proc_parse.hpp"
#include "platform/listing.hpp"

namespace zelvo {
namespace {

// An attribute is one short line; a longer file is no figure of ours.
constexpr size_t kAttributeBytes = 256;

std::string_view text(const std::string& attribute) { return trim_ascii(attribute); }

// A whole decimal within the signed 64-bit range; anything else is no figure.
std::optional<std::int64_t> number(const std::string& attribute) {
  std::string_view t = text(attribute);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
  return v;
}

// The size of a figure, saturating: the most negative value has no positive counterpart.
std::int64_t magnitude(std::int64_t v) {
  if (v == std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::max();
  return v < 0 ? -v : v;
}

}  // namespace

std::optional<RegistryValue> battery_dictionary_from_supplies(std::vector<PowerSupplyTexts> supplies) {
  std::stable_sort(supplies.begin(), supplies.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  const PowerSupplyTexts* battery = nullptr;
  bool external = false;
  for (const auto& entry : supplies) {
    if (entry.name.empty() || entry.name.starts_with('.')) continue;
    if (text(entry.type) == "Battery" && text(entry.scope) != "Device") {
      if (!battery) battery = &entry;
    } else if (text(entry.type) != "Battery" && number(entry.online).value_or(0) == 1) {
      external = true;
    }
  }
  if (!battery) return std::nullopt;
  const PowerSupplyTexts& b = *battery;

  auto d = RegistryValue::dict();
  // Energy (µWh) or charge (µAh), whichever the battery reports, down to the registry's thousandths.
  auto full = number(b.energy_full);
  auto now = number(b.energy_now);
  auto design = number(b.energy_full_design);
  if (!full) {
    full = number(b.charge_full);
    now = number(b.charge_now);
    design = number(b.charge_full_design);
  }
  if (auto percent = number(b.capacity)) {
    d.set("CurrentCapacity", RegistryValue::of_integer(*percent)).set("MaxCapacity", RegistryValue::of_integer(100));
  } else if (now && full) {
    d.set("CurrentCapacity", RegistryValue::of_integer(*now / 1000)).set("MaxCapacity", RegistryValue::of_integer(*full / 1000));
  }
  const std::string_view status = text(b.status);
  d.set("IsCharging", RegistryValue::of_boolean(status == "Charging"));
  d.set("ExternalConnected", RegistryValue::of_boolean(external || status == "Charging" || status == "Full"));
  d.set("FullyCharged", RegistryValue::of_boolean(status == "Full"));
  if (auto cycles = number(b.cycle_count); cycles && *cycles > 0) d.set("CycleCount", RegistryValue::of_integer(*cycles));
  if (design) d.set("DesignCapacity", RegistryValue::of_integer(*design / 1000));
  if (full) d.set("NominalChargeCapacity", RegistryValue::of_integer(*full / 1000));
  std::int64_t hundredths = 0;
  if (auto tenths = number(b.temp); tenths && !__builtin_mul_overflow(*tenths, 10, &hundredths)) {
    d.set("Temperature", RegistryValue::of_integer(hundredths));
  }
  if (auto seconds = number(b.time_to_empty_now); seconds && status == "Discharging") {
    d.set("TimeRemaining", RegistryValue::of_integer(*seconds / 60));
  }
  auto microvolts = number(b.voltage_now);
  if (microvolts) d.set("Voltage", RegistryValue::of_integer(*microvolts / 1000));
  // The registry's current is negative while the battery discharges, as the kernel's is; some
  // drivers give the size only, so a status that names a direction decides, and an idle or unknown
  // status leaves the driver's own sign.
  std::optional<std::int64_t> milliamps;
  if (auto microamps = number(b.current_now)) {
    milliamps = *microamps / 1000;
  } else if (auto microwatts = number(b.power_now); microwatts && microvolts && *microvolts / 1000 > 0) {
    // µW / mV is mA. Only a battery's positive voltage gives a current: a divisor of at least 1
    // cannot overflow, and a negative voltage is no reading to take a direction from.
    milliamps = *microwatts / (*microvolts / 1000);
  }
  if (milliamps) {
    if (status == "Charging") *milliamps = magnitude(*milliamps);
    if (status == "Discharging") *milliamps = -magnitude(*milliamps);
    d.set("Amperage", RegistryValue::of_integer(*milliamps));
  }
  return d;
}

std::optional<RegistryValue> battery_dictionary_from_sysfs(const std::string& root) {
  ZELVO_MAY_BLOCK();
  std::vector<PowerSupplyTexts> supplies;
  for (auto& name : entry_names(root)) {
    if (name.starts_with('.')) continue;
    PowerSupplyTexts entry;
    const std::string folder = root + "/" + name;
    for (const auto& [file, member] : kPowerSupplyFiles) {
      entry.*member = proc::read_text(folder + "/" + file, kAttributeBytes).value_or("");
    }
    entry.name = std::move(name);
    supplies.push_back(std::move(entry));
  }
  return battery_dictionary_from_supplies(std::move(supplies));
}

std::optional<RegistryValue> read_battery_dictionary() { return battery_dictionary_from_sysfs("/sys/class/power_supply"); }

}  // namespace zelvo
