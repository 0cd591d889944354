/*
 * Tests the energy and network process lists and the caches in front of them. Each call to
 * process_energy or process_network runs as a coroutine on the runtime's worker pool, and the test
 * blocks on its future. A FakeClock supplies the time, so the test decides when cached rows go
 * stale. A latch holds a measurement in flight, which shows that a second call does not start
 * another run. Failing and throwing measurers show that the cached rows are served, the reason
 * goes to stderr and the busy flag is cleared.
 */
#include <gtest/gtest.h>

#include <asio/use_future.hpp>
#include <future>
#include <latch>

#include "commands/system_commands.hpp"
#include "system/lists.hpp"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// The coroutine runs on worker threads, not on the test thread, so a measurer blocked on a latch
// does not stop the test from starting a second call.
std::future<Answer> start(asio::awaitable<Answer> task) {
  return asio::co_spawn(Runtime::get().workers(), std::move(task), asio::use_future);
}

// Collects the "pid" field of each row of the answer's JSON array, in row order.
std::vector<std::uint32_t> pids(const Answer& a) {
  std::vector<std::uint32_t> out;
  for (auto& row : a.json()) out.push_back(row["pid"].get<std::uint32_t>());
  return out;
}

// The closure captures this, so the FakeClock must outlive every clock it hands out; moving `now`
// forward is seen by all of them.
struct FakeClock {
  MonoTime now{std::chrono::hours(1000)};
  MonoClock clock() {
    return [this] { return now; };
  }
};

TEST(EnergyRows, PositiveOnlyHighestFirstAtMostTwenty) {
  // Zero, NaN and negative readings are not positive, so none of these three may appear in the
  // rows.
  std::vector<EnergyReading> readings{{1, "zero", 0}, {2, "nan", std::nan("")}, {3, "neg", -1}};
  // Pids 100 to 124 get values cycling 1..5, five pids per value; the twenty kept are the 5s, 4s,
  // 3s and 2s.
  for (std::uint32_t i = 0; i < 25; ++i) readings.push_back({100 + i, "p", static_cast<double>(i % 5 + 1)});
  auto rows = energy_rows(readings);
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[0].pid, 104u);   // value 5, first in order
  EXPECT_EQ(rows[1].pid, 109u);   // ties keep their order
  EXPECT_DOUBLE_EQ(rows.back().value, 2);  // the five 1s fall off
}

TEST(EnergyCacheTest, OneRunInFlightCachedThirtySecondsForceAndFailure) {
  Guarded<EnergyCache> cache;
  FakeClock t;
  std::latch release(1);
  std::atomic<int> runs = 0;
  // Counts each run, then blocks until the latch is released, which keeps the first measurement in
  // flight.
  EnergyMeasurer slow = [&]() -> Result<std::vector<EnergyReading>> {
    ++runs;
    release.wait();
    return std::vector<EnergyReading>{{7, "busy", 3}, {8, "idle", 0}};
  };
  // Not forced; the loop below waits until the measurer has started, so the cache is busy before
  // the second call.
  auto first = start(process_energy(cache, false, slow, t.clock()));
  while (runs == 0) std::this_thread::sleep_for(1ms);
  // A second call while the first measures answers the (empty) cache at once, even forced.
  auto second = start(process_energy(cache, true, slow, t.clock())).get();
  EXPECT_TRUE(second.ok);
  EXPECT_TRUE(second.json().empty());
  release.count_down();
  // Pid 8 read 0, so only pid 7 with 3 survives the positive-only filter; one run in all.
  EXPECT_EQ(pids(first.get()), (std::vector<std::uint32_t>{7}));
  EXPECT_EQ(runs, 1);

  // 29 s after the stamp the cache is still fresh, so the rows come back without running the
  // measurer.
  t.now += 29s;
  EXPECT_EQ(pids(start(process_energy(cache, false, slow, t.clock())).get()), (std::vector<std::uint32_t>{7}));
  EXPECT_EQ(runs, 1);
  // Stamped at the start of the measurement: 30 s later the page's next poll measures again.
  t.now += 1s;
  // At exactly 30 s the rows count as stale, so this unforced call measures again.
  start(process_energy(cache, false, slow, t.clock())).get();
  EXPECT_EQ(runs, 2);

  // A forced call that fails while rows are cached logs the error and serves those rows.
  EnergyMeasurer failing = [] { return Result<std::vector<EnergyReading>>(Error{"Could not run top: gone"}); };
  ::testing::internal::CaptureStderr();
  auto served = start(process_energy(cache, true, failing, t.clock())).get();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "energy sampling failed, serving cached rows: Could not run top: gone\n");
  EXPECT_EQ(pids(served), (std::vector<std::uint32_t>{7}));

  // A thrown exception becomes an error whose text starts "Energy sampling failed: ", followed by
  // the exception's message.
  EnergyMeasurer throwing = []() -> Result<std::vector<EnergyReading>> { throw std::runtime_error("pool lost"); };
  ::testing::internal::CaptureStderr();
  start(process_energy(cache, true, throwing, t.clock())).get();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "energy sampling failed, serving cached rows: Energy sampling failed: pool lost\n");
  // Busy was cleared on both failed paths: the next forced call runs again.
  start(process_energy(cache, true, slow, t.clock())).get();
  EXPECT_EQ(runs, 3);
}

// With nothing cached, the failure itself is the answer, and neither the busy flag nor a timestamp
// is left behind.
TEST(EnergyCacheTest, FailureWithoutRowsIsTheError) {
  Guarded<EnergyCache> cache;
  FakeClock t;
  EnergyMeasurer failing = [] { return Result<std::vector<EnergyReading>>(Error{"Could not run top: gone"}); };
  auto a = start(process_energy(cache, false, failing, t.clock())).get();
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, "Could not run top: gone");
  EXPECT_EQ(cache.with([](EnergyCache& c) { return c.busy || c.at.has_value(); }), false);
}

// A sampler on a fake machine with nothing in it.
struct EmptyFigures final : SystemFigures {
  std::vector<float> cpu_use() override { return {}; }
  std::string cpu_brand() override { return {}; }
  MemoryFigures memory() override { return {}; }
  std::vector<InterfaceCounters> interfaces() override { return {}; }
  std::vector<ProcessFigures> processes() override { return {}; }
  HostFigures host() override { return {}; }
  std::map<std::uint32_t, std::string> users() override { return {}; }
};

// Readings are pid, name, received bytes and sent bytes; rates are the byte differences from the
// previous run over the elapsed time.
TEST(NetworkList, RatesAgainstThePreviousRunCachedEightSeconds) {
  FakeClock t;
  // Empty figures are enough here, because only the traffic reader feeds the network rows.
  Guarded<Sampler> sampler(std::make_unique<EmptyFigures>(), t.clock());
  std::vector<TrafficReading> next{{1, "a", 100, 10}, {2, "b", 500, 0}, {3, "quiet", 0, 0}};
  int runs = 0;
  TrafficReader read = [&]() -> Result<std::vector<TrafficReading>> {
    ++runs;
    return next;
  };
  // Pid 3 has no traffic, so it is no row; pid 2 (500 bytes) comes before pid 1 (110 bytes).
  auto first = start(process_network(sampler, read)).get().json();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]["pid"], 2);  // by bytes while every rate is 0
  EXPECT_EQ(first[0]["rx_rate"], 0);

  next = {{1, "a", 2100, 5}, {2, "b", 500, 0}, {3, "quiet", 0, 40}, {4, "new", 9000, 0}};
  // Only 3 s since the last run: the cached rows are served and the reader is not called.
  t.now += 3s;
  start(process_network(sampler, read)).get();
  EXPECT_EQ(runs, 1);
  // 8 s since the first run: the cache has gone stale and the reader runs.
  t.now += 5s;
  auto second = start(process_network(sampler, read)).get().json();
  EXPECT_EQ(runs, 2);
  // Pid 3 now has 40 bytes sent, so all four are rows; the two at rate 0 come out as pid 4 (9000
  // bytes) before pid 2 (500).
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(second[0]["pid"], 1);
  EXPECT_EQ(second[0]["rx_rate"], 250);  // 2000 bytes over 8 s
  EXPECT_EQ(second[0]["tx_rate"], 0);    // the counter fell: sockets closed
  EXPECT_EQ(second[1]["pid"], 3);
  EXPECT_EQ(second[1]["tx_rate"], 5);
  EXPECT_EQ(second[2]["pid"], 4);        // new in this run: no rate
  EXPECT_EQ(second[3]["pid"], 2);        // no traffic since, kept with rate 0

  TrafficReader failing = [] { return Result<std::vector<TrafficReading>>(Error{"Could not read sockets: no"}); };
  // Another 8 s makes the rows stale, so the failing reader is actually called.
  t.now += 8s;
  ::testing::internal::CaptureStderr();
  auto served = start(process_network(sampler, failing)).get();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "network sampling failed, serving cached rows: Could not read sockets: no\n");
  EXPECT_EQ(served.json().size(), 4u);
  start(process_network(sampler, read)).get();
  EXPECT_EQ(runs, 3);  // the failure left the time alone, and busy was cleared
}

TEST(NetworkList, OneRunInFlightAndPoisonedSampler) {
  FakeClock t;
  Guarded<Sampler> sampler(std::make_unique<EmptyFigures>(), t.clock());
  std::latch release(1);
  std::atomic<int> runs = 0;
  TrafficReader slow = [&]() -> Result<std::vector<TrafficReading>> {
    ++runs;
    release.wait();
    return std::vector<TrafficReading>{{1, "a", 1, 1}};
  };
  // The second call below comes while the first is blocked, and it answers the still-empty rows.
  auto first = start(process_network(sampler, slow));
  while (runs == 0) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(start(process_network(sampler, slow)).get().json().empty());
  release.count_down();
  EXPECT_EQ(first.get().json().size(), 1u);

  // Throwing inside with() marks the guarded sampler as unavailable, and every later user gets
  // that error.
  EXPECT_THROW(sampler.with([](Sampler&) -> int { throw std::runtime_error("x"); }), std::runtime_error);
  auto a = start(process_network(sampler, slow)).get();
  EXPECT_EQ(a.error, "System sampler is unavailable");
  EXPECT_EQ(kill_process(sampler, 999999, false).error, "System sampler is unavailable");
}

}  // namespace
}  // namespace zelvo
