/*
 * Tests Sampler on a machine whose figures the test sets and whose clock it moves by hand. Network
 * rates need at least 50 ms since the previous sample. The process table is read again only once
 * two seconds have passed. Battery reads fall due five seconds after the last attempt. Process
 * rows keep the busiest and the largest processes, drop those whose memory could not be read, and
 * carry a kill verdict. The JSON form writes non-finite floats as null.
 */
#include "system/sampler.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// A machine whose figures the test sets, counting how often the process table is read.
struct FakeFigures final : SystemFigures {
  // Shared by pointer, so the fixture can still change the table and read the counter after the
  // FakeFigures itself is moved into the Sampler.
  struct Shared {
    std::vector<ProcessFigures> table;
    std::vector<InterfaceCounters> interfaces{{"lo", 0, 0}};
    int table_reads = 0;
  };
  explicit FakeFigures(std::shared_ptr<Shared> s) : s(std::move(s)) {}
  std::vector<float> cpu_use() override { return {10, 30}; }
  // Padded with spaces and a newline, which the sample must trim to "Test CPU".
  std::string cpu_brand() override { return "  Test CPU \n"; }
  // The test expects swap_used 30, which is 50 minus 20, the last two of these figures.
  MemoryFigures memory() override { return {100, 60, 40, 50, 20}; }
  std::vector<InterfaceCounters> interfaces() override { return s->interfaces; }
  std::vector<ProcessFigures> processes() override {
    ++s->table_reads;
    return s->table;
  }
  // The NaN load average in the middle must come out as JSON null.
  HostFigures host() override { return {"box", "Linux", "6.0", "x86_64", 99, {0.5, std::nan(""), 1}}; }
  // Only the current user has a name, so rows of any other uid have no user.
  std::map<std::uint32_t, std::string> users() override { return {{static_cast<std::uint32_t>(::getuid()), "me"}}; }
  std::shared_ptr<Shared> s;
};

class SamplerTest : public ::testing::Test {
 protected:
  // The clock closure reads the fixture's `now`, and `fake` is declared before `sampler`, so both
  // exist when the sampler is built; reordering the members would break this.
  SamplerTest() : sampler(std::make_unique<FakeFigures>(fake), [this] { return now; }) {}
  static ProcessFigures process(std::uint32_t pid, float cpu, std::uint64_t memory, std::optional<std::uint32_t> uid,
                                std::string name = "p") {
    ProcessFigures p;
    p.pid = pid;
    p.name = std::move(name);
    p.cpu = cpu;
    p.memory = memory;
    p.uid = uid;
    return p;
  }
  std::shared_ptr<FakeFigures::Shared> fake = std::make_shared<FakeFigures::Shared>();
  MonoTime now{std::chrono::hours(1000)};
  Sampler sampler;
};

// 40 ms is under a twentieth of a second, so there is no rate yet, but the totals still update and
// become the next baseline: 2107 − 1007 = 1100 bytes over 0.5 s gives 2200. Sent bytes fell from
// 507 to 407, so that rate is 0. CPU usage is the mean of 10 and 30.
TEST_F(SamplerTest, RatesOnlyAfterTwentiethOfASecond) {
  auto first = sampler.sample();
  EXPECT_EQ(first.network.rx_rate, 0u);
  fake->interfaces = {{"lo", 1000, 500}, {"eth0", 7, 7}};
  now += 40ms;
  auto quick = sampler.sample();
  EXPECT_EQ(quick.network.rx_rate, 0u);
  EXPECT_EQ(quick.network.rx_total, 1007u);
  fake->interfaces = {{"lo", 2000, 400}, {"eth0", 107, 7}};  // tx went back: no traffic, no wrap
  now += 500ms;
  auto s = sampler.sample();
  EXPECT_EQ(s.network.rx_rate, 2200u);
  EXPECT_EQ(s.network.tx_rate, 0u);
  EXPECT_EQ(s.network.tx_total, 407u);
  EXPECT_EQ(s.memory.swap_used, 30u);
  EXPECT_FLOAT_EQ(s.cpu.usage, 20);
  EXPECT_EQ(s.cpu.brand, "Test CPU");
}

// At 1.9 s the cached rows are served; at 2.0 s the table is read again, two reads in all.
TEST_F(SamplerTest, ProcessRowsEveryTwoSeconds) {
  int at_start = fake->table_reads;
  fake->table = {process(30, 1, 1, 0), process(10, 2, 2, 0)};
  auto first = sampler.sample();
  ASSERT_EQ(first.processes.size(), 2u);
  EXPECT_EQ(first.processes[0].pid, 10u);  // ascending pid
  fake->table.push_back(process(20, 3, 3, 0));
  now += 1900ms;
  EXPECT_EQ(sampler.sample().processes.size(), 2u);  // 1 whole second: the cached rows
  now += 100ms;
  EXPECT_EQ(sampler.sample().processes.size(), 3u);
  EXPECT_EQ(fake->table_reads - at_start, 2);
}

TEST_F(SamplerTest, AProcessWhoseMemoryCouldNotBeReadIsNoRow) {
  // The busiest process of the table has ended: its memory could not be read, and it would
  // otherwise be a row of 0 B.
  ProcessFigures gone = process(40, 44.5f, 0, 0, "WebKitWebProces");
  gone.memory = std::nullopt;
  fake->table = {process(30, 1, 2048, 0), gone, process(50, 0, 0, 0, "tiny")};
  auto rows = sampler.sample().processes;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].pid, 30u);
  EXPECT_EQ(rows[0].memory, 2048u);
  // Pid 40's memory is nullopt, so it is no row; pid 50 read 0, and that reading still makes a
  // row.
  EXPECT_EQ(rows[1].pid, 50u) << "a reading of 0 that was read stays a row";
}

// Twelve one-second steps: due at 0, 5 and 10 s.
TEST_F(SamplerTest, BatteryReadAtMostEveryFiveSeconds) {
  int reads = 0;
  for (int second = 0; second < 12; ++second) {
    if (sampler.battery_due()) ++reads;
    now += 1s;
  }
  EXPECT_EQ(reads, 3);  // at 0, 5 and 10 s
}

TEST_F(SamplerTest, BatteryDueOnTheFifthWholeSecondOnly) {
  // Polled every 250 ms: due exactly at 0, 5, 10 ... s, so any other cadence shows.
  std::vector<int> due_at_ms;
  for (int ms = 0; ms <= 21000; ms += 250) {
    if (sampler.battery_due()) due_at_ms.push_back(ms);
    now += 250ms;
  }
  EXPECT_EQ(due_at_ms, (std::vector<int>{0, 5000, 10000, 15000, 20000}));
  // Counted from the attempt, not from a fixed clock: a late poll moves the next one.
  now += 2300ms;  // 23.3 s after the start, 3.3 s after the last attempt
  EXPECT_FALSE(sampler.battery_due());
  now += 1700ms;
  EXPECT_TRUE(sampler.battery_due());
  now += 4999ms;
  EXPECT_FALSE(sampler.battery_due());
  now += 1ms;
  EXPECT_TRUE(sampler.battery_due());
}

// Pids 100..199; multiples of 7 read NaN CPU, and memory falls as pid rises, so pids 100..124 are
// the 25 largest. The busiest and the largest may overlap, so there are between 25 and 50 rows, in
// ascending pid order.
TEST_F(SamplerTest, BusiestAndLargestOnceEachWithNaNReadings) {
  const auto uid = static_cast<std::uint32_t>(::getuid());
  for (std::uint32_t pid = 100; pid < 200; ++pid) {
    float cpu = pid % 7 == 0 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(pid % 13);
    fake->table.push_back(process(pid, cpu, 1000 - pid, uid));
  }
  auto rows = sampler.sample().processes;
  EXPECT_GE(rows.size(), 25u);
  EXPECT_LE(rows.size(), 50u);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].pid, rows[i].pid);
  // The 25 largest (pids 100..124) are all there.
  for (std::uint32_t pid = 100; pid < 125; ++pid) {
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](auto& r) { return r.pid == pid; })) << pid;
  }
  Json j = sampler.sample();
  EXPECT_TRUE(j["cpu"]["load_avg"][1].is_null());
  EXPECT_EQ(j["cpu"]["load_avg"].size(), 3u);
}

// Refused: pid 1, the test's own process, its child, the "WindowServer" and "gnome-shell" names,
// another user's process and one with no known uid. Pid 501's lowercase name is allowed, so the
// name test is case-sensitive.
TEST_F(SamplerTest, KillableAndOwner) {
  const auto uid = static_cast<std::uint32_t>(::getuid());
  const auto own = static_cast<std::uint32_t>(::getpid());
  auto child = process(own + 100000, 0, 0, uid, "WebKitWebProcess");
  child.ppid = own;
  fake->table = {process(1, 0, 0, uid), process(own, 0, 0, uid), child, process(500, 0, 0, uid, "WindowServer"),
                 process(501, 0, 0, uid, "windowserver"), process(502, 0, 0, uid + 1), process(503, 0, 0, std::nullopt),
                 process(504, 0, 0, uid, "gnome-shell"), process(505, 0, 0, uid, "editor")};
  std::map<std::uint32_t, ProcessStats> by_pid;
  for (auto& r : sampler.sample().processes) by_pid[r.pid] = r;
  std::map<std::uint32_t, bool> want{{1, false}, {own, false}, {own + 100000, false}, {500, false}, {501, true},
                                     {502, false}, {503, false}, {504, false}, {505, true}};
  for (auto [pid, killable] : want) {
    EXPECT_EQ(by_pid.at(pid).killable, killable) << pid;
    EXPECT_EQ(by_pid.at(pid).refusal.has_value(), !killable) << pid;
  }
  // The row carries kill_process's own words, so the page can say why.
  EXPECT_EQ(by_pid.at(own + 100000).refusal, "That is Zelvo itself.");
  EXPECT_EQ(by_pid.at(502).refusal, "p belongs to another user, so it can only be stopped with administrator rights.");
  Json j = sampler.sample();
  // In the JSON, refusal is null exactly when the row is killable.
  for (auto& row : j["processes"]) EXPECT_EQ(row["refusal"].is_null(), row["killable"].get<bool>()) << row;
  EXPECT_EQ(by_pid.at(505).user, "me");
  EXPECT_FALSE(by_pid.at(502).user);  // not in the user list
  EXPECT_FALSE(by_pid.at(503).user);
}

// Floats are written in their shortest form, and a whole number keeps its ".0"; an infinite value
// becomes null.
TEST(SamplerJson, FloatsShortestAndNonFiniteNull) {
  EXPECT_EQ(json_text(f32_json(0.1f)), "0.1");
  EXPECT_EQ(json_text(f32_json(100.0f)), "100.0");
  EXPECT_TRUE(f32_json(std::numeric_limits<float>::infinity()).is_null());
}

}  // namespace
}  // namespace zelvo
