// The battery from /sys/class/power_supply, in the registry's keys and units: capacities in mAh
// (or mWh), volts and amperes in thousandths, temperature in hundredths of a degree.
#include "platform/battery_source.hpp"


#include <algorithm>
#include <charconv>
#include <limits>

#include "base/number_text.hpp"
#include "platform/linux/proc_parse.hpp"
#include "platform/listing.hpp"

namespace zelvo {
namespace {

std::string attribute(const std::string& folder, const char* name) {
  return std::string(trim_ascii(proc::read_text(folder + "/" + name).value_or("")));
}

std::optional<std::int64_t> number(const std::string& folder, const char* name) {
  std::string text = attribute(folder, name);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::vector<std::string> supplies(const std::string& root) {
  std::vector<std::string> names = entry_names(root);
  std::erase_if(names, [](const std::string& n) { return n.starts_with('.'); });
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::optional<RegistryValue> battery_dictionary_from_sysfs(const std::string& root) {
  std::optional<std::string> battery;
  bool external = false;
  for (const auto& name : supplies(root)) {
    std::string folder = root + "/" + name;
    std::string type = attribute(folder, "type");
    if (type == "Battery" && attribute(folder, "scope") != "Device") {
      if (!battery) battery = folder;
    } else if (type != "Battery" && number(folder, "online").value_or(0) == 1) {
      external = true;
    }
  }
  if (!battery) return std::nullopt;
  const std::string& b = *battery;

  auto d = RegistryValue::dict();
  // Energy (µWh) or charge (µAh), whichever the battery reports, down to the registry's thousandths.
  auto full = number(b, "energy_full");
  auto now = number(b, "energy_now");
  auto design = number(b, "energy_full_design");
  if (!full) {
    full = number(b, "charge_full");
    now = number(b, "charge_now");
    design = number(b, "charge_full_design");
  }
  if (auto percent = number(b, "capacity")) {
    d.set("CurrentCapacity", RegistryValue::of_integer(*percent)).set("MaxCapacity", RegistryValue::of_integer(100));
  } else if (now && full) {
    d.set("CurrentCapacity", RegistryValue::of_integer(*now / 1000)).set("MaxCapacity", RegistryValue::of_integer(*full / 1000));
  }
  std::string status = attribute(b, "status");
  d.set("IsCharging", RegistryValue::of_boolean(status == "Charging"));
  d.set("ExternalConnected", RegistryValue::of_boolean(external || status == "Charging" || status == "Full"));
  d.set("FullyCharged", RegistryValue::of_boolean(status == "Full"));
  if (auto cycles = number(b, "cycle_count"); cycles && *cycles > 0) d.set("CycleCount", RegistryValue::of_integer(*cycles));
  if (design) d.set("DesignCapacity", RegistryValue::of_integer(*design / 1000));
  if (full) d.set("NominalChargeCapacity", RegistryValue::of_integer(*full / 1000));
  if (auto tenths = number(b, "temp")) d.set("Temperature", RegistryValue::of_integer(*tenths * 10));
  if (auto seconds = number(b, "time_to_empty_now"); seconds && status == "Discharging") {
    d.set("TimeRemaining", RegistryValue::of_integer(*seconds / 60));
  }
  auto microvolts = number(b, "voltage_now");
  if (microvolts) d.set("Voltage", RegistryValue::of_integer(*microvolts / 1000));
  // The registry's current is negative while the battery discharges, as the kernel's is; some
  // drivers give the size only, so a status that names a direction decides, and an idle or unknown
  // status leaves the driver's own sign.
  std::optional<std::int64_t> milliamps;
  if (auto microamps = number(b, "current_now")) {
    milliamps = *microamps / 1000;
  } else if (auto microwatts = number(b, "power_now"); microwatts && microvolts && *microvolts / 1000 != 0) {
    milliamps = *microwatts / (*microvolts / 1000);
  }
  if (milliamps) {
    if (status == "Charging") *milliamps = std::llabs(*milliamps);
    if (status == "Discharging") *milliamps = -std::llabs(*milliamps);
    d.set("Amperage", RegistryValue::of_integer(*milliamps));
  }
  return d;
}

std::optional<RegistryValue> read_battery_dictionary() { return battery_dictionary_from_sysfs("/sys/class/power_supply"); }

}  // namespace zelvo
