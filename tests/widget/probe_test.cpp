// The reading on fixture /proc and /sys folders: the pause between the two samples rewrites the
// fixture, so nothing sleeps.
#include <gtest/gtest.h>
#include <linux/if_link.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <deque>
#include <filesystem>

#include "probe.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::widget {
namespace {

using zelvo::testing::TempDir;

// Builds /proc/stat text whose aggregate "cpu" line carries user, nice, system and idle followed
// by six zeros, plus a per-core line and an intr line that are the same in both samples.
std::string stat_text(std::uint64_t user, std::uint64_t nice, std::uint64_t system, std::uint64_t idle) {
  return "cpu  " + std::to_string(user) + " " + std::to_string(nice) + " " + std::to_string(system) + " " +
         std::to_string(idle) + " 0 0 0 0 0 0\ncpu0 1 2 3 4 0 0 0 0 0 0\nintr 123 4 5\n";
}

// A machine in a folder: /proc, /sys, an empty label folder; the counters are handed out in turn,
// then an idle machine's.
struct Machine {
  TempDir dir;
  // Each net_bytes call takes the front element; a nullopt stands for a failed sample.
  std::deque<std::optional<LinkSample>> counters;
  // What the pause writes to proc/stat, so Probe::read sees the first stat before the pause and
  // this one after it.
  std::string second_stat;

  // The default machine: 1000 ticks, meminfo with 16000000 kB total and 6000000 kB available, and
  // no power supplies or labels.
  Machine() {
    dir.write("proc/stat", stat_text(100, 0, 100, 800));
    dir.write("proc/meminfo", "MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    6000000 kB\n");
    dir.mkdir("sys/class/power_supply");
    dir.mkdir("by-label");
    second_stat = stat_text(150, 0, 150, 900);
  }
  // Points every source into the temporary folder. The root is the folder itself, which the volume
  // reading measures.
  ProbeSources sources() {
    ProbeSources s;
    s.proc = dir / "proc";
    s.sys = dir / "sys";
    s.by_label = dir / "by-label";
    s.root = dir.path();
    s.net_bytes = [this] {
      // Past the samples a case set: an idle machine.
      if (counters.empty()) return std::optional<LinkSample>(LinkSample{});
      auto c = counters.front();
      counters.pop_front();
      return c;
    };
    // The pause only rewrites proc/stat, so the second read finds second_stat without any sleep.
    s.pause = [this] { dir.write("proc/stat", second_stat); };
    return s;
  }
  // Writes each attribute as its own newline-terminated file inside the supply's folder, the way
  // sysfs presents them.
  void supply(const std::string& name, std::map<std::string, std::string> attributes) {
    for (const auto& [k, v] : attributes) dir.write("sys/class/power_supply/" + name + "/" + k, v + "\n");
  }
};

// Fields follow /proc/stat order: user, nice, system, idle, iowait, irq, softirq, steal, guest. In
// "advancing" the totals go from 1000 to 1200 and busy from 200 to 300, so 100 of 200 ticks is
// 50%. Nice, irq and softirq count as busy (10+10+10+5+5 = 40 of 100), iowait joins idle (25 of
// 100), and steal adds while guest does not (30+10 = 40).
TEST(Probe, ProcessorUseIsTheBusyShareOfTheTicksBetweenTheSamples) {
  struct Case {
    const char* what;
    std::string first, second;
    double cpu;
  } cases[] = {
      {"advancing", stat_text(100, 0, 100, 800), stat_text(150, 10, 140, 900), 50},
      {"nice and irq count as busy", "cpu 0 0 0 0 0 0 0 0\n", "cpu 10 10 10 60 0 5 5 0\n", 40},
      {"iowait counts as idle", "cpu 0 0 0 0 0\n", "cpu 25 0 0 25 50\n", 25},
      {"steal counts as busy, guest does not count twice", "cpu 0 0 0 0 0 0 0 0 0 0\n", "cpu 30 0 0 60 0 0 0 10 30 0\n", 40},
      {"ticks that do not advance", stat_text(100, 0, 100, 800), stat_text(100, 0, 100, 800), 0},
      {"a total that went back", stat_text(100, 0, 100, 800), stat_text(100, 0, 100, 700), 0},
      {"busy ticks that went back (a wrap or reset)", stat_text(100, 0, 100, 800), stat_text(10, 0, 10, 2000), 0},
      {"idle that went back is no more than all of the time", "cpu 0 0 0 50\n", "cpu 10 0 0 45\n", 100},
      {"no first sample", "", stat_text(150, 0, 150, 900), 0},
      {"no second sample", stat_text(100, 0, 100, 800), "garbage\n", 0},
      {"a machine line too short", "cpu 1 2 3\n", "cpu 5 5 5\n", 0},
  };
  // Each case starts a fresh machine and overwrites both samples. Backwards, missing, unparsable
  // or three-number samples give 0, and idle that fell gives no more than 100.
  for (const auto& c : cases) {
    Machine m;
    m.dir.write("proc/stat", c.first);
    m.second_stat = c.second;
    EXPECT_DOUBLE_EQ(Probe::read(m.sources()).cpu, c.cpu) << c.what;
  }
}

// Deltas are taken per interface name, modulo 2^32. In the wrapped case eth0 goes from 4294967000
// to 200, and (200 − 4294967000) mod 4294967296 = 496. Interfaces present in only one sample add
// nothing, and a missing sample on either side makes both rates 0 rather than the raw counter.
TEST(Probe, TrafficIsTheDifferencePerInterfaceModulo2To32AndNothingWhenASampleFailed) {
  struct Case {
    const char* what;
    std::optional<LinkSample> first, second;
    double rx, tx;
  } cases[] = {
      {"plain", LinkSample{{"eth0", {1000, 50}}}, LinkSample{{"eth0", {5000, 80}}}, 4000, 30},
      {"a counter that wrapped", LinkSample{{"eth0", {4'294'967'000u, 10}}}, LinkSample{{"eth0", {200, 10}}}, 496, 0},
      {"two interfaces, matched by name in any order",
       LinkSample{{"eth0", {100, 10}}, {"wlan0", {4'294'967'000u, 20}}},
       LinkSample{{"wlan0", {200, 25}}, {"eth0", {600, 11}}}, 500 + 496, 1 + 5},
      {"an interface gone during the second counts as nothing",
       LinkSample{{"eth0", {1000, 100}}, {"veth1", {3'000'000, 2'000'000}}}, LinkSample{{"eth0", {1200, 150}}}, 200,
       50},
      {"a new interface counts as nothing", LinkSample{{"eth0", {1000, 100}}},
       LinkSample{{"tun0", {9'000'000, 9'000'000}}, {"eth0", {1300, 100}}}, 300, 0},
      {"every interface gone", LinkSample{{"usb0", {50, 50}}}, LinkSample{}, 0, 0},
      {"no first sample gives nothing, not the whole counter", std::nullopt, LinkSample{{"eth0", {123456, 789}}}, 0, 0},
      {"no second sample", LinkSample{{"eth0", {123456, 789}}}, std::nullopt, 0, 0},
  };
  for (const auto& c : cases) {
    Machine m;
    // The first net_bytes call gets c.first and the second gets c.second; any later call returns
    // an idle sample.
    m.counters = {c.first, c.second};
    const Stats s = Probe::read(m.sources());
    EXPECT_EQ(s.rx, c.rx) << c.what;
    EXPECT_EQ(s.tx, c.tx) << c.what;
  }
}

TEST(Probe, MemoryInUseIsTotalLessAvailable) {
  Machine m;
  Stats s = Probe::read(m.sources());
  // 16000000 kB total less 6000000 kB available is 10000000 kB, times 1024 bytes; MemFree plays no
  // part.
  EXPECT_EQ(s.memTotal, 16'000'000.0 * 1024);
  EXPECT_EQ(s.memUsed, 10'000'000.0 * 1024);

  m.dir.write("proc/meminfo", "MemTotal: 1000 kB\nMemAvailable: 2000 kB\n");
  s = Probe::read(m.sources());
  EXPECT_EQ(s.memTotal, 1000.0 * 1024);
  // More available than total clamps to zero rather than going negative.
  EXPECT_EQ(s.memUsed, 0) << "more available than there is";

  // Without meminfo the machine's physical memory still fills the total.
  std::filesystem::remove(m.dir / "proc/meminfo");
  s = Probe::read(m.sources());
  EXPECT_EQ(s.memUsed, 0);
  EXPECT_GT(s.memTotal, 0);
}

// A supply counts when current over maximum (the energy or charge pair) or its capacity reads as a
// number. For example, 30000000 / 40000000 gives 75, and a Charging status sets charging.
TEST(Probe, BatteryIsTheFirstSupplyWithUsableCapacities) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> supplies;
    std::optional<double> battery;
    bool charging;
  } cases[] = {
      {"no supplies at all", {}, std::nullopt, false},
      {"mains only", {{"AC", {{"type", "Mains"}, {"online", "1"}}}}, std::nullopt, false},
      {"energy figures", {{"BAT0", {{"energy_now", "30000000"}, {"energy_full", "40000000"}, {"status", "Charging"}}}}, 75, true},
      {"charge figures", {{"BAT0", {{"charge_now", "1000"}, {"charge_full", "4000"}, {"status", "Discharging"}}}}, 25, false},
      {"capacity percentage only", {{"BAT0", {{"capacity", "82"}, {"status", "Full"}}}}, 82, false},
      {"Max 0 is skipped and the next is tried",
       {{"BAT0", {{"energy_now", "10"}, {"energy_full", "0"}}}, {"BAT1", {{"charge_now", "0"}, {"charge_full", "5000"}}}},
       0,
       false},
      {"no status: not charging", {{"BAT0", {{"energy_now", "1"}, {"energy_full", "2"}}}}, 50, false},
      {"a peripheral's battery is not the machine's",
       {{"hidpp_battery_0", {{"scope", "Device"}, {"capacity", "10"}, {"status", "Charging"}}}}, std::nullopt, false},
      {"unreadable numbers are skipped", {{"BAT0", {{"capacity", "full"}}}, {"BAT1", {{"capacity", "40"}}}}, 40, false},
      {"above the maximum is kept as it is", {{"BAT0", {{"energy_now", "110"}, {"energy_full", "100"}}}}, 110, false},
      // Figures at the ends of the signed 64-bit range: taken as they are, in floating point.
      {"the lowest current over the highest maximum",
       {{"BAT0", {{"energy_now", "-9223372036854775808"}, {"energy_full", "9223372036854775807"}}}}, -100, false},
      {"the highest current over a maximum of 1",
       {{"BAT0", {{"charge_now", "9223372036854775807"}, {"charge_full", "1"}}}}, 9223372036854775807.0 * 100, false},
      {"a negative maximum is skipped",
       {{"BAT0", {{"energy_now", "5"}, {"energy_full", "-9223372036854775808"}}}, {"BAT1", {{"capacity", "7"}}}}, 7, false},
      {"past the range is no figure",
       {{"BAT0", {{"energy_now", "9223372036854775808"}, {"energy_full", "10"}}}, {"BAT1", {{"capacity", "-9223372036854775809"}}},
        {"BAT2", {{"capacity", "-3"}}}},
       -3,
       false},
  };
  // A Device-scoped battery and a Mains supply without capacities give no battery. Numbers outside
  // the signed 64-bit range are no figure, so "past the range" passes over BAT0 and BAT1 and takes
  // BAT2's −3. In-range extremes divide in doubles: −2^63 / (2^63 − 1) × 100 ≈ −100.
  for (const auto& c : cases) {
    Machine m;
    for (const auto& [name, attributes] : c.supplies) m.supply(name, attributes);
    const Stats s = Probe::read(m.sources());
    ASSERT_EQ(s.battery.has_value(), c.battery.has_value()) << c.what;
    if (c.battery) {
      EXPECT_NEAR(*s.battery, *c.battery, 1e-9) << c.what;
    }
    EXPECT_EQ(s.charging, c.charging) << c.what;
  }
}

TEST(Probe, VolumeIsMeasuredAndNamedByItsLabel) {
  Machine m;
  const Stats s = Probe::read(m.sources());
  // With the empty label folder the name falls back to "Computer". The sizes come from the
  // temporary folder's own file system, so only their ordering is checked.
  EXPECT_EQ(s.diskName, "Computer") << "no label leads to the device";
  EXPECT_GT(s.diskTotal, 0);
  EXPECT_GT(s.diskUsed, 0);
  EXPECT_LE(s.diskUsed, s.diskTotal);

  ProbeSources gone = m.sources();
  gone.root = m.dir / "missing";
  // A root that does not exist yields zero sizes and the same fallback name.
  const Stats none = Probe::read(gone);
  EXPECT_EQ(none.diskName, "Computer");
  EXPECT_EQ(none.diskTotal, 0);
  EXPECT_EQ(none.diskUsed, 0);
}

TEST(Probe, LabelsAreDecodedAndMatchedByDevice) {
  // Any block device of the machine stands in for the root's.
  std::string device;
  // Takes the first block device found under /dev; the test skips when there is none.
  for (const auto& e : std::filesystem::directory_iterator("/dev")) {
    if (e.is_block_file()) {
      device = e.path();
      break;
    }
  }
  if (device.empty()) GTEST_SKIP() << "no block device to point a label at";
  struct stat st {};
  ASSERT_EQ(::stat(device.c_str(), &st), 0);
  TempDir dir;
  dir.mkdir("by-label");
  // Of the three labels, a dangling link and a character device are passed over, and only the link
  // whose target has the given rdev names the volume.
  ASSERT_EQ(::symlink("/nonexistent", (dir / "by-label/AAA").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", (dir / "by-label/BBB").c_str()), 0);  // a character device
  ASSERT_EQ(::symlink(device.c_str(), (dir / "by-label/My\\x20Disk\\xff").c_str()), 0);
  // The label's escaped space decodes to " ", and the escaped byte 0xff, not valid UTF-8, comes
  // out as the UTF-8 replacement character.
  EXPECT_EQ(volume_name(dir / "by-label", st.st_rdev), "My Disk\xEF\xBF\xBD");
  // Another rdev, or a label folder that does not exist, falls back to "Computer".
  EXPECT_EQ(volume_name(dir / "by-label", st.st_rdev + 1), "Computer");
  EXPECT_EQ(volume_name(dir / "nowhere", st.st_rdev), "Computer");
}

// An interface list as getifaddrs builds it, made by hand.
struct List {
  // Deques keep earlier elements in place as new ones are appended, so the pointers stored in
  // ifa_name, ifa_addr, ifa_data and ifa_next stay valid.
  std::deque<ifaddrs> entries;
  std::deque<sockaddr> addresses;
  std::deque<rtnl_link_stats> stats;
  std::deque<std::string> names;
  // Appends a value-initialised entry, so any field not set stays null, including the last entry's
  // ifa_next. The name, address and stats are each optional, to build entries lacking any one of
  // them.
  void add(const char* name, unsigned flags, int family, std::optional<std::pair<std::uint32_t, std::uint32_t>> bytes,
           bool address = true) {
    ifaddrs& a = entries.emplace_back();
    a.ifa_flags = flags;
    if (name) a.ifa_name = names.emplace_back(name).data();
    if (address) {
      sockaddr& s = addresses.emplace_back();
      s.sa_family = static_cast<sa_family_t>(family);
      a.ifa_addr = &s;
    }
    if (bytes) {
      rtnl_link_stats& st = stats.emplace_back();
      st.rx_bytes = bytes->first;
      st.tx_bytes = bytes->second;
      a.ifa_data = &st;
    }
    // Links the previous entry to the new one, forming the singly linked list that starts at
    // entries.front().
    if (entries.size() > 1) entries[entries.size() - 2].ifa_next = &a;
  }
};

TEST(Probe, OnlyLinkLevelEntriesOfOtherInterfacesThanLoopbackCount) {
  List l;
  l.add("lo", IFF_UP | IFF_LOOPBACK, AF_PACKET, std::pair{1000000u, 1000000u});
  l.add("eth0", IFF_UP, AF_INET, std::pair{7u, 7u});
  l.add("eth0", IFF_UP, AF_INET6, std::pair{7u, 7u});
  l.add("nodata", IFF_UP, AF_PACKET, std::nullopt);
  l.add("noaddress", IFF_UP, AF_PACKET, std::pair{9u, 9u}, false);
  l.add(nullptr, IFF_UP, AF_PACKET, std::pair{9u, 9u});
  l.add("eth0", IFF_UP, AF_PACKET, std::pair{4'294'967'000u, 100u});
  l.add("wlan0", 0, AF_PACKET, std::pair{500u, 20u});  // down, still counted
  l.add("eth0", IFF_UP, AF_PACKET, std::pair{1u, 1u});  // listed twice: the first entry counts
  // Only AF_PACKET entries with a name, an address and link stats count, loopback excepted,
  // whether up or down, first per name, in list order. So lo, the AF_INET and AF_INET6 eth0
  // entries, the entries missing stats, address or name, and the second AF_PACKET eth0 all drop
  // out.
  const LinkSample sample = link_counters(&l.entries.front());
  ASSERT_EQ(sample.size(), 2u);
  EXPECT_EQ(sample[0].name, "eth0");
  EXPECT_EQ(sample[0].bytes.rx, 4'294'967'000u);
  EXPECT_EQ(sample[0].bytes.tx, 100u);
  EXPECT_EQ(sample[1].name, "wlan0");
  EXPECT_EQ(sample[1].bytes.rx, 500u);
  // A null list gives an empty sample.
  EXPECT_TRUE(link_counters(nullptr).empty());
}

TEST(Probe, TheLiveReadingIsPlausible) {
  ProbeSources live = Probe::live();
  // A no-op pause takes the two samples back to back. Only ranges are checked, since the figures
  // vary from machine to machine.
  live.pause = [] {};
  const Stats s = Probe::read(live);
  EXPECT_GE(s.cpu, 0);
  EXPECT_LE(s.cpu, 100);
  EXPECT_GT(s.memTotal, 0);
  EXPECT_GT(s.memUsed, 0);
  EXPECT_LT(s.memUsed, s.memTotal);
  EXPECT_GT(s.diskTotal, 0);
  EXPECT_FALSE(s.diskName.empty());
}

}  // namespace
}  // namespace zelvo::widget
