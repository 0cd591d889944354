#pragma once
// When a reading is taken and when the widget asks to be drawn again. No state: every request
// starts from scratch.
#include <functional>
#include <vector>

#include "probe.hpp"
#include "stats.hpp"

namespace zelvo::widget {

struct Entry {
  double date = 0;  // wall-clock seconds: when the reading for this entry began
  Stats stats;
};

struct Timeline {
  std::vector<Entry> entries;
  double reload_after = 0;  // wall-clock seconds: the earliest moment for the next timeline
};

// The next timeline is due this long after the reading ended.
inline constexpr double kReloadSeconds = 300;

struct Provider {
  std::function<double()> now;     // wall clock, seconds since 1970
  std::function<Stats()> reading;  // one live reading (blocks about a second)

  // The machine's clock and probe.
  static Provider live();

  Entry placeholder() const;
  void getSnapshot(bool is_preview, const std::function<void(const Entry&)>& completion) const;
  void getTimeline(const std::function<void(const Timeline&)>& completion) const;
};

// Seconds since 1970 by the system's wall clock.
double wall_clock_now();

}  // namespace zelvo::widget
