/*
 * Tests Provider with an injected clock and an injected reading. The placeholder and the preview
 * return Stats::sample, dated at the clock, without taking a reading. A live snapshot or timeline
 * takes one reading and dates its entry at the clock from before that reading. The timeline's
 * reload date is set from the clock after the reading.
 */
#include <gtest/gtest.h>

#include "provider.hpp"

namespace zelvo::widget {
namespace {

// A clock that the reading moves on by 1.25 seconds, and a reading that counts itself.
struct Fixture {
  double clock = 1'000'000;
  int readings = 0;
  Provider provider() {
    return Provider{[this] { return clock; },
                    [this] {
                      ++readings;
                      // Moves the clock during the reading, so a date taken before it (1,000,000)
                      // differs from one taken after (1,000,001.25).
                      clock += 1.25;
                      Stats s = Stats::sample;
                      s.cpu = 7;
                      return s;
                    }};
  }
};

TEST(Provider, PlaceholderAndPreviewShowTheSampleWithoutReading) {
  Fixture f;
  const Entry p = f.provider().placeholder();
  EXPECT_EQ(p.date, 1'000'000);
  EXPECT_EQ(p.stats.cpu, 23);
  int calls = 0;
  f.provider().getSnapshot(true, [&](const Entry& e) {
    ++calls;
    EXPECT_EQ(e.date, 1'000'000);
    EXPECT_EQ(e.stats.memUsed, Stats::sample.memUsed);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(f.readings, 0);
}

TEST(Provider, ALiveSnapshotIsDatedWhenItsReadingBegan) {
  Fixture f;
  int calls = 0;
  f.provider().getSnapshot(false, [&](const Entry& e) {
    ++calls;
    EXPECT_EQ(e.date, 1'000'000);
    EXPECT_EQ(e.stats.cpu, 7);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(f.readings, 1);
}

TEST(Provider, ATimelineHasOneEntryAndReloadsFiveMinutesAfterTheReadingEnded) {
  Fixture f;
  int calls = 0;
  f.provider().getTimeline([&](const Timeline& t) {
    ++calls;
    ASSERT_EQ(t.entries.size(), 1u);
    EXPECT_EQ(t.entries[0].date, 1'000'000);
    EXPECT_EQ(t.entries[0].stats.cpu, 7);
    // 1,000,000 + 1.25 + 300: the end of the reading plus five minutes.
    EXPECT_EQ(t.reload_after, 1'000'000 + 1.25 + 300);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(f.readings, 1);
}

}  // namespace
}  // namespace zelvo::widget
