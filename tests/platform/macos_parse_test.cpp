// The macOS program outputs, read from fixture texts.
#include <gtest/gtest.h>

#include "platform/macos/battery_command.hpp"
#include "platform/macos/battery_parse.hpp"
#include "platform/macos/energy_command.hpp"
#include "platform/macos/energy_parse.hpp"
#include "platform/macos/network_command.hpp"
#include "platform/macos/network_parse.hpp"
#include "system/battery.hpp"

namespace zelvo {
namespace {

// Each command is a fixed argument vector with no caller input: top takes two samples of 40
// processes ordered by power, nettop takes one sample of byte counters, and ioreg prints the
// battery entries as a property list.
TEST(MacosCommands, FixedArgumentLists) {
  EXPECT_EQ(top_energy_argv(), (std::vector<std::string>{"top", "-l", "2", "-n", "40", "-o", "power", "-stats", "pid,command,cpu,power"}));
  EXPECT_EQ(nettop_argv(), (std::vector<std::string>{"nettop", "-P", "-L", "1", "-x", "-J", "bytes_in,bytes_out"}));
  EXPECT_EQ(ioreg_battery_argv(), (std::vector<std::string>{"ioreg", "-rc", "AppleSmartBattery", "-a"}));
}

// Only rows after the second header count, because pid 111 comes from the first sample and 222
// comes before that header. The parser rejects a signed or non-numeric pid, 4294967296 (past 32
// bits), a leading time column, too few columns and a non-numeric power.
TEST(TopEnergy, OnlyTheSecondSampleWithNamesRejoined) {
  const char* fixture =
      "Processes: 400 total\r\n"
      "PID    COMMAND          %CPU POWER\r\n"
      "111    FirstSample      1.0  99.0\r\n"
      "Processes: 401 total\r\n"
      "222    BeforeHeader     1.0  98.0\r\n"
      "PID    COMMAND          %CPU POWER\r\n"
      "+333   Google   Chrome    Helper 12.5 40.2\r\n"
      "444    kernel_task      3.0  0.0\r\n"
      "-5     negative         1.0  3.0\r\n"
      "x6     notanumber       1.0  3.0\r\n"
      "4294967296 toolarge     1.0  3.0\r\n"
      "12:00:01 777 timed      1.0  3.0\r\n"
      "888    three 1.0\r\n"
      "999    badpower         1.0  n/a\r\n"
      "1000   Finder           0.1  1.5";
  auto rows = parse_top_energy(fixture);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].pid, 333u);
  // Name columns split by runs of spaces come back joined by single spaces, and the leading + on
  // 333 is dropped.
  EXPECT_EQ(rows[0].name, "Google Chrome Helper");
  EXPECT_DOUBLE_EQ(rows[0].value, 40.2);
  EXPECT_EQ(rows[1].pid, 444u);  // zero power is dropped later, by the list
  EXPECT_EQ(rows[2].name, "Finder");
}

// Each row is name.pid,rx,tx with trimmed fields, and the first line is skipped. The pid follows
// the last dot, so dots inside the name stay. A + on a counter and a fourth field are accepted.
// Rows with no dot, two fields, a non-numeric counter, a counter of 2^64, a pid past 32 bits or an
// empty name are dropped.
TEST(Nettop, PidAfterTheLastDotFirstLineSkipped) {
  const char* fixture =
      "Safari.1,5,6,\r\n"
      "com.apple.WebKit.Networking.4242,1200,+300,extra\r\n"
      " spaced name .77, 10 , 20 \r\n"
      "nodot,1,2\n"
      "short.5,1\n"
      "bad.6,x,2\n"
      "big.7,18446744073709551616,2\n"
      "pid.4294967296,1,2\n"
      ",1,2\n"
      "zero.9,0,0";
  auto rows = parse_nettop(fixture);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "com.apple.WebKit.Networking");
  EXPECT_EQ(rows[0].pid, 4242u);
  EXPECT_EQ(rows[0].tx, 300u);
  EXPECT_EQ(rows[1].name, "spaced name");
  EXPECT_EQ(rows[1].rx, 10u);
  EXPECT_EQ(rows[2].pid, 9u);  // kept here; the list drops it but keeps its counters
}

TEST(IoregBattery, PropertyListIntoTheDerivation) {
  const char* fixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<array>
	<dict>
		<key>AdapterDetails</key>
		<dict>
			<key>Name</key>
			<string>96W USB-C &amp; more</string>
			<key>Watts</key>
			<integer>96</integer>
		</dict>
		<key>Amperage</key>
		<integer>18446744073709550416</integer>
		<key>CurrentCapacity</key>
		<integer>4000</integer>
		<key>MaxCapacity</key>
		<integer>5000</integer>
		<key>IsCharging</key>
		<true/>
		<key>FullyCharged</key>
		<integer>1</integer>
		<key>Voltage</key>
		<integer>-12000</integer>
		<key>Temperature</key>
		<real>30.5</real>
		<key>LegacyBatteryInfo</key>
		<data>AAEC</data>
		<key>PowerTelemetryData</key>
		<dict>
			<key>SystemPowerIn</key>
			<integer>23456</integer>
		</dict>
	</dict>
	<dict/>
</array>
</plist>
)";
  auto d = parse_ioreg_battery(fixture);
  ASSERT_TRUE(d);
  auto b = battery_from(*d);
  // 80 is CurrentCapacity over MaxCapacity, 4000 / 5000. &amp; is decoded inside strings, and a
  // data value is passed over.
  EXPECT_DOUBLE_EQ(b.percent, 80);
  EXPECT_TRUE(b.charging);
  // FullyCharged is the integer 1 here, not <true/>, so it does not count as true.
  EXPECT_FALSE(b.fully_charged);
  EXPECT_EQ(b.adapter_name, "96W USB-C & more");
  EXPECT_DOUBLE_EQ(*b.adapter_watts, 96);
  EXPECT_FALSE(b.amperage);  // above the signed 64-bit range
  // Divided by 1000: -12000 gives -12, and SystemPowerIn 23456 gives 23.456.
  EXPECT_DOUBLE_EQ(*b.voltage, -12);
  EXPECT_FALSE(b.temperature);  // a real is not an integer
  EXPECT_DOUBLE_EQ(*b.power_in, 23.456);
}

// Each of these gives no reading: empty text, an array with no dict, a top-level dict, a non-dict
// element, a cut-off document, a value without its key, and an unknown entity.
TEST(IoregBattery, ShapesThatGiveNoReading) {
  for (const char* text : {"", "<plist version=\"1.0\"><array/></plist>", "<plist><array></array></plist>",
                           "<plist><dict></dict></plist>", "<plist><array><string>x</string></array></plist>",
                           "<plist><array><dict><key>A</key>", "<plist><array><dict><integer>1</integer></dict></array></plist>",
                           "<plist><array><dict><key>A</key><string>&bogus;</string></dict></array></plist>"}) {
    EXPECT_FALSE(parse_ioreg_battery(text)) << text;
  }
  // A lone empty dict still parses, so a missing reading means a broken shape rather than absent
  // keys.
  EXPECT_TRUE(parse_ioreg_battery("<plist><array><dict/></array></plist>"));
}

}  // namespace
}  // namespace zelvo
