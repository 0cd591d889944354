/*
 * Checks how battery_from turns a registry dictionary of battery keys into BatteryStats: the
 * figures it derives, which inputs leave a figure empty, and the key order of its JSON form. Each
 * case builds a dictionary and compares the fields it expects.
 */
#include "system/battery.hpp"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

using V = RegistryValue;

// Sets the pairs into one dictionary in the order given, so each case names only the keys it
// needs.
BatteryStats derive(std::initializer_list<std::pair<const char*, V>> keys) {
  auto d = V::dict();
  for (auto& [k, v] : keys) d.set(k, v);
  return battery_from(d);
}

TEST(Battery, PercentFromCapacities) {
  struct Case { std::optional<std::int64_t> current, max; double percent; };
  // Percent is current over max times 100. For example, 4000 of 5000 gives 80. It is not capped,
  // so 120 of 100 gives 120. A missing or zero max gives 0.
  for (auto c : {Case{85, 100, 85}, Case{4000, 5000, 80}, Case{120, 100, 120}, Case{50, std::nullopt, 0}, Case{50, 0, 0}}) {
    auto d = V::dict();
    if (c.current) d.set("CurrentCapacity", V::of_integer(*c.current));
    if (c.max) d.set("MaxCapacity", V::of_integer(*c.max));
    EXPECT_DOUBLE_EQ(battery_from(d).percent, c.percent);
  }
}

TEST(Battery, HealthCapacitiesAndTime) {
  auto b = derive({{"DesignCapacity", V::of_integer(5000)}, {"NominalChargeCapacity", V::of_integer(4500)},
                   {"TimeRemaining", V::of_integer(65535)}, {"Temperature", V::of_integer(3055)}});
  // Health is nominal over design capacity, so 4500 of 5000 gives 90. Temperature comes in
  // hundredths, so 3055 is 30.55. A TimeRemaining of 65535 gives no minutes.
  EXPECT_DOUBLE_EQ(*b.health, 90);
  EXPECT_EQ(b.current_capacity, 4500u);
  EXPECT_FALSE(b.minutes_remaining);
  EXPECT_DOUBLE_EQ(*b.temperature, 30.55);

  // With no nominal capacity, the raw max capacity becomes the current capacity. Against a design
  // of 5000, a raw max of 5200 gives a health of 100, not 104.
  b = derive({{"DesignCapacity", V::of_integer(5000)}, {"AppleRawMaxCapacity", V::of_integer(5200)},
              {"TimeRemaining", V::of_integer(1)}});
  EXPECT_EQ(b.current_capacity, 5200u);
  EXPECT_DOUBLE_EQ(*b.health, 100);
  EXPECT_EQ(b.minutes_remaining, 1u);

  // A design capacity of 0 gives neither a design capacity nor a health, and a TimeRemaining of 0
  // gives no minutes.
  b = derive({{"DesignCapacity", V::of_integer(0)}, {"NominalChargeCapacity", V::of_integer(10)},
              {"TimeRemaining", V::of_integer(0)}});
  EXPECT_FALSE(b.design_capacity);
  EXPECT_FALSE(b.health);
  EXPECT_FALSE(b.minutes_remaining);
}

TEST(Battery, ElectricalFiguresAndTypes) {
  auto b = derive({{"Amperage", V::of_integer(-1200)}, {"Voltage", V::of_integer(12000)}, {"IsCharging", V::of_integer(1)},
                   {"ExternalConnected", V::of_boolean(true)}});
  // Milli-units become units, and watts are amperage times voltage: -1200 mA at 12000 mV gives
  // -1.2 A and -14.4 W.
  EXPECT_DOUBLE_EQ(*b.amperage, -1.2);
  EXPECT_DOUBLE_EQ(*b.watts, -14.4);
  EXPECT_FALSE(b.charging);  // an integer is not a boolean
  EXPECT_TRUE(b.plugged_in);

  // Without Voltage, AppleRawBatteryVoltage is used instead, so 11800 gives 11.8 V.
  b = derive({{"Amperage", V::of_integer(1500)}, {"AppleRawBatteryVoltage", V::of_integer(11800)}});
  EXPECT_DOUBLE_EQ(*b.voltage, 11.8);
  EXPECT_DOUBLE_EQ(*b.watts, 1.5 * 11.8);

  // A text amperage is not read as a number, so watts, which need it, stay empty too.
  b = derive({{"Voltage", V::of_integer(12000)}, {"Amperage", V::of_text("1500")}});
  EXPECT_FALSE(b.amperage);
  EXPECT_FALSE(b.watts);
}

TEST(Battery, NestedDictionariesAndJsonOrder) {
  // An adapter Watts of 0 gives no adapter watts, and SystemPowerIn 23456 gives 23.456.
  auto adapter = V::dict().set("Name", V::of_text("96W USB-C")).set("Watts", V::of_integer(0));
  auto power = V::dict().set("SystemPowerIn", V::of_integer(23456));
  auto b = derive({{"AdapterDetails", adapter}, {"PowerTelemetryData", power}});
  EXPECT_EQ(b.adapter_name, "96W USB-C");
  EXPECT_FALSE(b.adapter_watts);
  EXPECT_DOUBLE_EQ(*b.power_in, 23.456);
  EXPECT_FALSE(b.system_load);

  // An AdapterDetails that is not a dictionary gives no adapter name.
  b = derive({{"AdapterDetails", V::of_text("x")}});
  EXPECT_FALSE(b.adapter_name);
  EXPECT_FALSE(b.power_in);

  // Every field is written in a fixed order, and an empty one is written as null.
  Json j = b;
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"percent", "charging", "plugged_in", "fully_charged", "cycle_count", "health",
                                            "design_capacity", "current_capacity", "temperature", "minutes_remaining",
                                            "watts", "voltage", "amperage", "adapter_name", "adapter_watts", "power_in",
                                            "system_load", "battery_flow", "adapter_loss"}));
  EXPECT_TRUE(j["health"].is_null());
}

}  // namespace
}  // namespace zelvo
