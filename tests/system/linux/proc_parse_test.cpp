/*
 * Exercises the Linux text parsers in proc and the battery reader built on power-supply
 * attributes, by feeding them literal file contents or files written into a temporary directory.
 * The proc tests cover per-process stat and status, kernel-cut names, per-core CPU ticks, meminfo,
 * cpuinfo, os-release, net/dev, io and socket links. The battery tests go in two steps:
 * battery_dictionary_from_sysfs or battery_dictionary_from_supplies picks one machine battery and
 * yields a dictionary, and battery_from turns that into figures. The last group pushes every
 * counter to the ends of the 64-bit range and expects saturation or no figure, never a wrapped
 * value.
 */
#include "platform/linux/proc_parse.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "platform/battery_source.hpp"
#include "support/temp_dir.hpp"
#include "system/battery.hpp"

namespace zelvo {
namespace {

// The name runs from the first opening bracket to the last closing one, so "((a) b))" yields "(a)
// b)" and the state, ppid and later fields keep their positions.
TEST(ProcParse, PidStatNameRunsToTheLastBracket) {
  // A name may hold brackets and spaces; fields after it must not shift.
  std::string text = "4242 ((a) b)) S 17 4242 4242 0 -1 4194304 100 0 0 0 250 75 0 0 20 0 3 0 98765 1000000 512 18446744073709551615";
  auto s = proc::parse_pid_stat(text);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "(a) b)");
  EXPECT_EQ(s->state, 'S');
  EXPECT_EQ(s->ppid, 17u);
  EXPECT_EQ(s->utime, 250u);
  EXPECT_EQ(s->stime, 75u);
  EXPECT_EQ(s->starttime, 98765u);
  EXPECT_EQ(s->rss_pages, 512u);
  EXPECT_FALSE(s->kernel_thread);
  // flags 0x208040: PF_KTHREAD among others.
  auto k = proc::parse_pid_stat("15 (rcu_preempt) I 2 0 0 0 -1 2129984 0 0 0 0 0 1200 0 0 20 0 1 0 12 0 0 18446744073709551615");
  ASSERT_TRUE(k);
  EXPECT_TRUE(k->kernel_thread);

  // Each is refused: empty text, no brackets, too few fields after the name, and a closing bracket
  // that comes before the opening one.
  for (std::string bad : {"", "12 no brackets S 1", "12 (x) S 1 2 3", "12 )x( S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"}) {
    EXPECT_FALSE(proc::parse_pid_stat(bad)) << bad;
  }
  // The last field read is rss, the 22nd after the name: one field fewer is refused, not read past.
  std::string fields = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20";
  EXPECT_FALSE(proc::parse_pid_stat("9 (short)" + fields));
  auto whole = proc::parse_pid_stat("9 (short)" + fields + " 21");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->rss_pages, 21u);
}

// The kernel cuts a name to 15 bytes, so "WebKitWebProces" is the short form. The tests expect it
// to be replaced only when it is 15 bytes long and the base name of the command line's first word
// starts with it. That first word ends at a NUL, or at a space when the text has no NUL after it.
TEST(ProcParse, NamesCutByTheKernelTakeTheCommandsBaseName) {
  using namespace std::string_literals;
  struct Case { std::string short_name, cmdline, shown; };
  const Case cases[] = {
      {"WebKitWebProces", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess\0" "7\0" "19\0"s, "WebKitWebProcess"},
      {"corvel-automati", "./corvel-automation\0--port\0" "4444\0"s, "corvel-automation"},
      {"corvel-automati", "corvel-automation"s, "corvel-automation"},  // no NUL at all
      // One text rewritten by the program itself: the first word.
      {"WebKitWebProces", "/usr/lib/WebKitWebProcess --type=renderer\0"s, "WebKitWebProcess"},
      // Renamed itself: the command line is another program's.
      {"pool-spawner-ab", "/usr/bin/python3\0x.py\0"s, "pool-spawner-ab"},
      {"pool-spawner-ab", "/usr/bin/pool-spawner-xyz\0"s, "pool-spawner-ab"},
      // Shorter than the cut: never replaced, whatever the command line says.
      {"bash", "/usr/bin/bash-static\0"s, "bash"},
      // Exactly the short name: nothing was cut.
      {"exactly15bytes!", "/bin/exactly15bytes!\0"s, "exactly15bytes!"},
      // A zombie's or kernel thread's command line is empty.
      {"kworker/0:1-eve", ""s, "kworker/0:1-eve"},
      // The word's base name, not a folder's.
      {"WebKitWebProces", "/opt/WebKitWebProcessor/run\0"s, "WebKitWebProces"},
      {"WebKitWebProces", "/opt/WebKitWebProcess/\0"s, "WebKitWebProces"},
  };
  // The command line is printed on failure so the failing case can be found among the
  // NUL-separated texts.
  for (const auto& c : cases) EXPECT_EQ(proc::full_name(c.short_name, c.cmdline), c.shown) << c.cmdline;
}

// Tgid must be present, non-negative, and small enough for 32 bits; 99999999999 is past 2^32, and
// a line with only Pid does not count.
TEST(ProcParse, StatusThreadGroup) {
  EXPECT_EQ(proc::parse_status_tgid("Name:\tx\nUmask:\t0022\nState:\tS\nTgid:\t4242\nNgid:\t0\nPid:\t4250\n"), 4242u);
  for (std::string bad : {"", "Tgid:\n", "Tgid:\t-1\n", "Tgid:\t99999999999\n", "Pid:\t7\n"}) {
    EXPECT_FALSE(proc::parse_status_tgid(bad)) << bad;
  }
}

// The aggregate "cpu " line is skipped, so only cpu0 and cpu1 are counted. For cpu0 user rises 5
// to 55 and idle stays 40, so busy and total both grow by 50, giving 100%. For cpu1 only idle
// grows, 40 to 90, giving 0%.
TEST(ProcParse, CpuUseBetweenReadingsPerCoreOnly) {
  auto before = proc::parse_cpu_ticks("cpu  10 0 10 80 0 0 0 0 0 0\ncpu0 5 0 5 40 0 0 0 0\ncpu1 5 0 5 40 0 0 0 0\nintr 1 2\n");
  auto now = proc::parse_cpu_ticks("cpu  60 0 10 130 0 0 0 0 0 0\ncpu0 55 0 5 40 0 0 0 0\ncpu1 5 0 5 90 0 0 0 0\ncpu2 1 1 1 1\n");
  ASSERT_EQ(before.size(), 2u);
  auto use = proc::cpu_use_between(before, now);
  // The result has one entry per processor in the newer reading, so cpu2 counts even though it has
  // no earlier sample.
  ASSERT_EQ(use.size(), 3u);
  EXPECT_FLOAT_EQ(use[0], 100);
  EXPECT_FLOAT_EQ(use[1], 0);
  EXPECT_FLOAT_EQ(use[2], 0);  // a processor new in this reading has no interval yet
  // Counters that went back (a hot-plugged processor) read 0, never a wrapped figure.
  EXPECT_FLOAT_EQ(proc::cpu_use_between(now, before)[0], 0);
}

// Used is total minus available, not minus free: 16000 - 6000 = 10000 kB. Every figure is
// multiplied by 1024 to give bytes.
TEST(ProcParse, MeminfoInBytesUsedFromAvailable) {
  auto m = proc::parse_meminfo("MemTotal:       16000 kB\nMemFree:  1000 kB\nMemAvailable:    6000 kB\nSwapTotal: 2000 kB\nSwapFree: 500 kB\n");
  EXPECT_EQ(m.total, 16000u * 1024);
  EXPECT_EQ(m.available, 6000u * 1024);
  EXPECT_EQ(m.used, 10000u * 1024);
  EXPECT_EQ(m.swap_total, 2000u * 1024);
  EXPECT_EQ(m.swap_free, 500u * 1024);
  // Saturating: a figure past 2^64 bytes stays the largest value.
  EXPECT_EQ(proc::parse_meminfo("MemTotal: 99999999999999999999999 kB\n").total, std::numeric_limits<std::uint64_t>::max());
}

// Each case checks that the first line whose key is exactly "model name" wins, and that "model
// names" does not match.
TEST(ProcParse, CpuBrandIsTheFirstModelNameValue) {
  // The value is left as it stands after the colon; the sampler trims it.
  struct Case { const char* cpuinfo; const char* brand; };
  const Case cases[] = {
      {"processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 140\n"
       "model name\t: 11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz\nstepping\t: 1\n",
       " 11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz"},
      {"processor\t: 0\nmodel name\t: First\n\nprocessor\t: 1\nmodel name\t: Second\n", " First"},
      {"model names\t: Not it\nmodel name : It\n", " It"},
      {"model name Not it\nmodel name\t: It", " It"},  // no colon; the last line has no line feed
      {"model name\t: AMD Ryzen: 7\n", " AMD Ryzen: 7"},  // split at the first colon
      {"model name:\nmodel name: Later\n", ""},
      // An ARM kernel names no model.
      {"processor\t: 0\nBogoMIPS\t: 48.00\nFeatures\t: fp asimd\nCPU implementer\t: 0x41\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(proc::parse_cpu_brand(c.cpuinfo), c.brand) << c.cpuinfo;
}

// Only a line whose key is exactly PRETTY_NAME counts, and lines starting with # are comments.
TEST(ProcParse, OsReleasePrettyNameWithoutItsQuotes) {
  struct Case { const char* text; const char* name; };
  const Case cases[] = {
      {"NAME=\"Ubuntu\"\nVERSION_ID=\"24.04\"\nPRETTY_NAME=\"Ubuntu 24.04.1 LTS\"\nID=ubuntu\n", "Ubuntu 24.04.1 LTS"},
      {"PRETTY_NAME='Debian GNU/Linux 12 (bookworm)'\n", "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME=Gentoo", "Gentoo"},
      {"PRETTY_NAME=\"\"\n", ""},
      {"PRETTY_NAME=\n", ""},
      {"PRETTY_NAME=\"\n", "\""},  // a lone quote is not stripped past its end
      // Quotes only as a matching pair, and escapes inside double ones, as the shell reads them.
      {"PRETTY_NAME=\"Ubuntu\n", "\"Ubuntu"},
      {"PRETTY_NAME=\"Mixed'\n", "\"Mixed'"},
      {"PRETTY_NAME=\"Say \\\"hi\\\" for \\$5 \\\\ \\n\"\n", "Say \"hi\" for $5 \\ \\n"},
      {"PRETTY_NAME='kept \\\" as is'\n", "kept \\\" as is"},
      {"PRETTY_NAME_X=\"Not it\"\nPRETTY_NAME=\"It\"\n", "It"},
      {"#PRETTY_NAME=\"Not it\"\nPRETTY_NAME=\"It\"\n", "It"},
      {"PRETTY_NAME=\"First\"\nPRETTY_NAME=\"Second\"\n", "First"},
      {"NAME=\"Ubuntu\"\nID=ubuntu\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(proc::parse_os_release_name(c.text), c.name) << c.text;
}

// The two header lines are skipped, and "eth0:123456789" shows that a number may follow the colon
// with no space. rx is the first field after the colon and tx is the ninth.
TEST(ProcParse, NetDevCountersAndOtherFiles) {
  auto dev = proc::parse_net_dev(
      "Inter-|   Receive                                                |  Transmit\n"
      " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
      "    lo: 1000 10 0 0 0 0 0 0 2000 20 0 0 0 0 0 0\n"
      "  eth0:123456789 5 0 0 0 0 0 0 987 3 0 0 0 0 0 0\n");
  ASSERT_EQ(dev.size(), 2u);
  EXPECT_EQ(dev[0].name, "lo");
  EXPECT_EQ(dev[1].rx, 123456789u);
  EXPECT_EQ(dev[1].tx, 987u);

  auto io = proc::parse_pid_io("rchar: 5\nwchar: 6\nread_bytes: 4096\nwrite_bytes: 8192\n");
  ASSERT_TRUE(io);
  EXPECT_EQ(io->read_bytes, 4096u);
  EXPECT_EQ(io->write_bytes, 8192u);
  // Empty io text gives no value rather than zero counters.
  EXPECT_FALSE(proc::parse_pid_io(""));  // another user's process: unreadable

  // The voluntary and nonvoluntary counts are added: 30 + 12 = 42.
  EXPECT_EQ(proc::parse_context_switches("Name: x\nvoluntary_ctxt_switches:\t30\nnonvoluntary_ctxt_switches:\t12\n"), 42u);
  EXPECT_EQ(proc::socket_inode("socket:[12345]"), 12345u);
  // The text must start with "socket:[" and hold at least one digit before "]".
  EXPECT_FALSE(proc::socket_inode("pipe:[12345]"));
  EXPECT_FALSE(proc::socket_inode("socket:[]"));
}

// Builds a tree like the power_supply class in sysfs under a temporary directory.
class PowerSupply : public ::testing::Test {
 protected:
  // Each attribute becomes the file <name>/<key>, with a trailing line feed as the kernel writes
  // it.
  void supply(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> attributes) {
    for (auto& [key, value] : attributes) dir.write(name + "/" + key, std::string(value) + "\n");
  }
  testing::TempDir dir;
};

// The hidpp battery has scope Device and is skipped, so BAT0's 81 is used. plugged_in comes from
// AC's online = 1.
TEST_F(PowerSupply, BatteryMappedIntoRegistryKeys) {
  supply("AC", {{"type", "Mains"}, {"online", "1"}});
  supply("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}});
  supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "81"},
                  {"energy_full", "45000000"}, {"energy_full_design", "50000000"}, {"energy_now", "36450000"},
                  {"voltage_now", "12000000"}, {"current_now", "1500000"}, {"cycle_count", "321"}, {"temp", "305"}});
  auto d = battery_dictionary_from_sysfs(dir.path());
  ASSERT_TRUE(d);
  auto b = battery_from(*d);
  EXPECT_DOUBLE_EQ(b.percent, 81);  // the laptop battery, not the mouse
  EXPECT_FALSE(b.charging);
  EXPECT_TRUE(b.plugged_in);
  EXPECT_EQ(b.cycle_count, 321u);
  // Microwatt-hours are divided by 1000: 50000000 becomes 50000 and 45000000 becomes 45000, and
  // health is 45000/50000 = 90%.
  EXPECT_EQ(b.design_capacity, 50000u);
  EXPECT_EQ(b.current_capacity, 45000u);
  EXPECT_DOUBLE_EQ(*b.health, 90);
  // temp is in tenths of a degree, so 305 gives 30.5. voltage_now 12000000 µV is 12 V, and watts
  // is -1.5 A × 12 V = -18.
  EXPECT_DOUBLE_EQ(*b.temperature, 30.5);
  EXPECT_DOUBLE_EQ(*b.voltage, 12);
  EXPECT_DOUBLE_EQ(*b.amperage, -1.5);  // discharging
  EXPECT_DOUBLE_EQ(*b.watts, -18);
}

// Each case gets its own temporary directory so no earlier battery remains visible.
TEST_F(PowerSupply, CurrentsSignFromTheStatus) {
  // A status that names a direction decides; idle and unknown ones keep the driver's sign.
  struct Case { const char* status; const char* microamps; double amperes; };
  const Case cases[] = {
      {"Charging", "1500000", 1.5},      {"Charging", "-1500000", 1.5},
      {"Discharging", "1500000", -1.5},  {"Discharging", "-1500000", -1.5},
      {"Full", "20000", 0.02},           {"Full", "-20000", -0.02},
      {"Not charging", "0", 0},          {"Not charging", "-30000", -0.03},
      {"Unknown", "-700000", -0.7},      {"Unknown", "700000", 0.7},
  };
  for (const auto& c : cases) {
    testing::TempDir here;
    for (auto [key, value] : {std::pair{"type", "Battery"}, {"status", c.status}, {"current_now", c.microamps},
                              {"voltage_now", "10000000"}}) {
      here.write(std::string("BAT0/") + key, std::string(value) + "\n");
    }
    auto d = battery_dictionary_from_sysfs(here.path());
    ASSERT_TRUE(d);
    auto b = battery_from(*d);
    ASSERT_TRUE(b.amperage) << c.status;
    EXPECT_DOUBLE_EQ(*b.amperage, c.amperes) << c.status << " " << c.microamps;
    // voltage_now is 10000000 µV, so watts is ten times the amperes, sign included.
    EXPECT_DOUBLE_EQ(*b.watts, c.amperes * 10) << c.status;
  }
}

// The mains supply is offline and the only battery has scope Device, so no dictionary comes back.
// A missing directory also gives none.
TEST_F(PowerSupply, NoBatteryOrAnEmptyOne) {
  supply("AC", {{"type", "Mains"}, {"online", "0"}});
  supply("mouse", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "50"}});
  EXPECT_FALSE(battery_dictionary_from_sysfs(dir.path()));
  EXPECT_FALSE(battery_dictionary_from_sysfs(dir / "missing"));

  // No capacity file and a full charge of 0: percent 0, never a division by zero.
  supply("BAT1", {{"type", "Battery"}, {"status", "Unknown"}, {"charge_now", "100"}, {"charge_full", "0"}});
  auto d = battery_dictionary_from_sysfs(dir.path());
  ASSERT_TRUE(d);
  auto b = battery_from(*d);
  EXPECT_DOUBLE_EQ(b.percent, 0);
  EXPECT_FALSE(b.plugged_in);
  // Without current_now, power_now or voltage_now the tests expect neither amperage nor watts.
  EXPECT_FALSE(b.amperage);
  EXPECT_FALSE(b.watts);
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

// The text forms of the smallest and largest signed 64-bit values, used as attribute contents.
constexpr const char* kMin = "-9223372036854775808";
constexpr const char* kMax = "9223372036854775807";

// A battery entry with the given attribute texts; the rest missing.
PowerSupplyTexts battery(std::initializer_list<std::pair<std::string PowerSupplyTexts::*, std::string>> set) {
  PowerSupplyTexts t;
  t.name = "BAT0";
  t.type = "Battery\n";
  // Each given attribute is set through its member pointer and ends in a line feed like a sysfs
  // read. Members not named stay default, which counts as missing.
  for (const auto& [member, text] : set) t.*member = text + "\n";
  return t;
}

// Units pass through integer milli-units before becoming doubles. For example, -1500 µV truncates
// to -1 mV and so reads -0.001 V, and 999 µV reads 0 V.
TEST(PowerSupplyTexts, FiguresAtTheEndsOfTheRangeNeverOverflowOrDivideByZero) {
  using T = PowerSupplyTexts;
  struct Case {
    const char* what;
    PowerSupplyTexts texts;
    std::optional<double> amperage, voltage, temperature;
  };
  // Without current_now, amperage is power divided by voltage. With a voltage of 0 V, or none at
  // all, there is no amperage and no division by zero.
  const Case cases[] = {
      // The driver's power with the most negative value over a negative voltage of -1 mV, no
      // current: the quotient of that pair does not exist in 64 bits.
      {"no current, power at the bottom, -1.5 mV",
       battery({{&T::status, "Discharging"}, {&T::power_now, kMin}, {&T::voltage_now, "-1500"}}),
       std::nullopt, -0.001, std::nullopt},
      {"no current, power at the bottom, -1 V",
       battery({{&T::status, "Unknown"}, {&T::power_now, kMin}, {&T::voltage_now, "-1000000"}}),
       std::nullopt, -1.0, std::nullopt},
      {"no current, voltage 0.999 mV (0 mV)",
       battery({{&T::status, "Discharging"}, {&T::power_now, "5000000"}, {&T::voltage_now, "999"}}),
       std::nullopt, 0.0, std::nullopt},
      {"no current, voltage 0",
       battery({{&T::status, "Discharging"}, {&T::power_now, "5000000"}, {&T::voltage_now, "0"}}),
       std::nullopt, 0.0, std::nullopt},
      {"no current, voltage missing", battery({{&T::status, "Discharging"}, {&T::power_now, "5000000"}}),
       std::nullopt, std::nullopt, std::nullopt},
      // Charging: the size of the most negative current has no positive counterpart; it saturates.
      {"no current, power at the bottom over 1 mV, charging",
       battery({{&T::status, "Charging"}, {&T::power_now, kMin}, {&T::voltage_now, "1000"}}),
       9223372036854775807.0 / 1000, 0.001, std::nullopt},
      {"no current, power at the bottom over 1 mV, discharging",
       battery({{&T::status, "Discharging"}, {&T::power_now, kMin}, {&T::voltage_now, "1000"}}),
       -9223372036854775807.0 / 1000, 0.001, std::nullopt},
      {"no current, power at the top over 1 mV",
       battery({{&T::status, "Unknown"}, {&T::power_now, kMax}, {&T::voltage_now, "1000"}}),
       9223372036854775807.0 / 1000, 0.001, std::nullopt},
      {"no current, an ordinary 18 W at 12 V, discharging",
       battery({{&T::status, "Discharging"}, {&T::power_now, "18000000"}, {&T::voltage_now, "12000000"}}),
       -1.5, 12.0, std::nullopt},
      {"current at both ends, charging",
       battery({{&T::status, "Charging"}, {&T::current_now, kMin}, {&T::voltage_now, kMax}}),
       9223372036854775.0 / 1000, 9223372036854775.0 / 1000, std::nullopt},
      {"current at the top, discharging",
       battery({{&T::status, "Discharging"}, {&T::current_now, kMax}, {&T::voltage_now, kMin}}),
       -9223372036854775.0 / 1000, -9223372036854775.0 / 1000, std::nullopt},
      // Past the range: no figure at all, never a wrapped one.
      {"current and voltage one past the ends",
       battery({{&T::current_now, "9223372036854775808"}, {&T::voltage_now, "-9223372036854775809"}}),
       std::nullopt, std::nullopt, std::nullopt},
      // Tenths of a degree times ten: at either end the product is past the range.
      {"temperature at the top", battery({{&T::temp, kMax}}), std::nullopt, std::nullopt, std::nullopt},
      {"temperature at the bottom", battery({{&T::temp, kMin}}), std::nullopt, std::nullopt, std::nullopt},
      {"temperature at the largest that fits", battery({{&T::temp, "922337203685477580"}}), std::nullopt,
       std::nullopt, static_cast<double>(9223372036854775800LL) / 100},
      {"temperature below zero", battery({{&T::temp, "-105"}}), std::nullopt, std::nullopt, -10.5},
  };
  for (const auto& c : cases) {
    // Passes the texts straight in, with no files involved.
    auto d = battery_dictionary_from_supplies({c.texts});
    ASSERT_TRUE(d) << c.what;
    auto b = battery_from(*d);
    EXPECT_EQ(b.amperage, c.amperage) << c.what;
    EXPECT_EQ(b.voltage, c.voltage) << c.what;
    EXPECT_EQ(b.temperature, c.temperature) << c.what;
    // Watts is checked as the product of the two reported doubles. The following line only
    // requires that serialising the battery to JSON runs for every case.
    if (b.amperage && b.voltage) EXPECT_DOUBLE_EQ(*b.watts, *b.amperage * *b.voltage) << c.what;
    (void)json_text(Json(b));
  }
}

// capacity is reported as given, even past 100 or below 0. Percent falls back to now over full,
// and is 0 when full is 0 or negative.
TEST(PowerSupplyTexts, CapacitiesAndTimesAtTheEndsOfTheRange) {
  using T = PowerSupplyTexts;
  struct Case {
    const char* what;
    PowerSupplyTexts texts;
    double percent;
    std::optional<std::uint64_t> design, current, cycles, minutes;
  };
  const Case cases[] = {
      {"capacity percent at the top", battery({{&T::capacity, kMax}}), 9223372036854775807.0, {}, {}, {}, {}},
      {"capacity percent at the bottom", battery({{&T::capacity, kMin}}), -9223372036854775808.0, {}, {}, {}, {}},
      {"energy full 0: no division", battery({{&T::energy_now, kMax}, {&T::energy_full, "0"}}), 0, {}, 0, {}, {}},
      {"energy full negative", battery({{&T::energy_now, "1000"}, {&T::energy_full, "-5000000"}}), 0, {}, {}, {}, {}},
      {"energy now at the bottom", battery({{&T::energy_now, kMin}, {&T::energy_full, kMax}}),
       -9223372036854775.0 / 9223372036854775.0 * 100, {}, 9223372036854775u, {}, {}},
      {"charge at both ends, design at the top",
       battery({{&T::charge_now, kMax}, {&T::charge_full, kMin}, {&T::charge_full_design, kMax}}), 0,
       9223372036854775u, {}, {}, {}},
      {"cycles at the top", battery({{&T::cycle_count, kMax}}), 0, {}, {}, 9223372036854775807u, {}},
      {"cycles at the bottom", battery({{&T::cycle_count, kMin}}), 0, {}, {}, {}, {}},
      {"time to empty at the top", battery({{&T::status, "Discharging"}, {&T::time_to_empty_now, kMax}}), 0, {}, {},
       {}, {}},
      {"time to empty at the bottom", battery({{&T::status, "Discharging"}, {&T::time_to_empty_now, kMin}}), 0, {},
       {}, {}, {}},
      {"time to empty one hour", battery({{&T::status, "Discharging"}, {&T::time_to_empty_now, "3600"}}), 0, {}, {},
       {}, 60u},
  };
  for (const auto& c : cases) {
    auto d = battery_dictionary_from_supplies({c.texts});
    ASSERT_TRUE(d) << c.what;
    auto b = battery_from(*d);
    EXPECT_DOUBLE_EQ(b.percent, c.percent) << c.what;
    EXPECT_EQ(b.design_capacity, c.design) << c.what;
    EXPECT_EQ(b.current_capacity, c.current) << c.what;
    EXPECT_EQ(b.cycle_count, c.cycles) << c.what;
    EXPECT_EQ(b.minutes_remaining, c.minutes) << c.what;
  }
}

// ".BAT" is hidden and skipped, and the mouse has scope Device. BAT0 sorts before BAT1, so 70 is
// reported even though BAT0 was passed last.
TEST(PowerSupplyTexts, EntriesInNameOrderAndTheMachinesBatteryOnly) {
  PowerSupplyTexts mouse = battery({{&PowerSupplyTexts::scope, "Device"}, {&PowerSupplyTexts::capacity, "5"}});
  mouse.name = "hidpp_battery_0";
  PowerSupplyTexts second = battery({{&PowerSupplyTexts::capacity, "20"}});
  second.name = "BAT1";
  PowerSupplyTexts first = battery({{&PowerSupplyTexts::capacity, "70"}});
  PowerSupplyTexts hidden = battery({{&PowerSupplyTexts::capacity, "1"}});
  hidden.name = ".BAT";
  PowerSupplyTexts mains;
  mains.name = "AC";
  mains.type = "Mains\n";
  mains.online = "1\n";
  auto d = battery_dictionary_from_supplies({mouse, second, hidden, mains, first});
  ASSERT_TRUE(d);
  auto b = battery_from(*d);
  EXPECT_DOUBLE_EQ(b.percent, 70);
  EXPECT_TRUE(b.plugged_in);
  // With only a device battery and mains, or no supplies at all, there is no dictionary.
  EXPECT_FALSE(battery_dictionary_from_supplies({mouse, mains}));
  EXPECT_FALSE(battery_dictionary_from_supplies({}));
}

// Each parser clamps its results: values past 2^64 become the largest value and negative ones
// become 0.
TEST(ProcParse, CountersAtTheEndsOfTheRangeSaturate) {
  constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  // Past 2^64, or the negative numbers no counter can be: the largest value or 0, never a wrap.
  auto ticks = proc::parse_cpu_ticks(
      "cpu0 18446744073709551615 18446744073709551615 1 18446744073709551615 1 1 1 1\n"
      "cpu1 -5 99999999999999999999999 0 0 0 0 0 0\n");
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(ticks[0].busy, top);
  EXPECT_EQ(ticks[0].total, top);
  // cpu1's -5 reads 0 while the huge nice field saturates, so busy reaches the top.
  EXPECT_EQ(ticks[1].busy, top);
  auto use = proc::cpu_use_between(ticks, ticks);
  // Identical readings have no elapsed ticks, so each core reads 0 instead of dividing by zero.
  EXPECT_EQ(use, (std::vector<float>{0, 0}));
  // A reading from 0 to the top: a share within 100, never more.
  auto high = proc::cpu_use_between(proc::parse_cpu_ticks("cpu0 0 0 0 0 0 0 0 0\n"), ticks);
  EXPECT_LE(high[0], 100);

  auto m = proc::parse_meminfo("MemTotal: 18446744073709551615 kB\nMemAvailable: 18446744073709551616 kB\n"
                               "SwapTotal: -1 kB\nSwapFree: 18446744073709551615 kB\n");
  EXPECT_EQ(m.total, top);
  EXPECT_EQ(m.available, top);
  // available saturates to the top like total, so used, total minus available, is 0 and does not
  // wrap.
  EXPECT_EQ(m.used, 0u);
  EXPECT_EQ(m.swap_total, 0u);
  EXPECT_EQ(m.swap_free, 0u);

  auto dev = proc::parse_net_dev("eth0: 18446744073709551616 0 0 0 0 0 0 0 -9223372036854775808 0 0 0 0 0 0 0\n");
  ASSERT_EQ(dev.size(), 1u);
  EXPECT_EQ(dev[0].rx, top);
  EXPECT_EQ(dev[0].tx, 0u);

  // ppid fits only in 32 bits, utime and starttime saturate, and rss is negative.
  auto s = proc::parse_pid_stat("7 (x) S 18446744073709551615 0 0 0 -1 18446744073709551615 0 0 0 0 "
                                "18446744073709551615 18446744073709551615 0 0 20 0 1 0 "
                                "18446744073709551616 0 -9223372036854775808");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->ppid, 0u);  // past 32 bits: no parent to show
  EXPECT_EQ(s->utime, top);
  EXPECT_EQ(s->starttime, top);
  EXPECT_EQ(s->rss_pages, 0u);

  EXPECT_EQ(proc::parse_context_switches("voluntary_ctxt_switches: 18446744073709551615\n"
                                         "nonvoluntary_ctxt_switches: 18446744073709551615\n"),
            top);
  auto io = proc::parse_pid_io("read_bytes: 99999999999999999999999\nwrite_bytes: -1\n");
  ASSERT_TRUE(io);
  EXPECT_EQ(io->read_bytes, top);
  EXPECT_EQ(io->write_bytes, 0u);
  // An inode past 64 bits gives no value at all, not a saturated one.
  EXPECT_FALSE(proc::socket_inode("socket:[18446744073709551616]"));
}

}  // namespace
}  // namespace zelvo
