/*
 * Turns one reading from an injected clock and probe into widget entries and timelines. Previews
 * and placeholders use Stats::sample and never measure.
 */
#include "provider.hpp"

#include <chrono>

namespace zelvo::widget {

double wall_clock_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The lambda is needed because std::function<Stats()> cannot carry read's default argument.
Provider Provider::live() { return Provider{wall_clock_now, [] { return Probe::read(); }}; }

Entry Provider::placeholder() const { return Entry{now(), Stats::sample}; }

void Provider::getSnapshot(bool is_preview, const std::function<void(const Entry&)>& completion) const {
  if (is_preview) {
    completion(Entry{now(), Stats::sample});
    return;
  }
  const double date = now();
  completion(Entry{date, reading()});
}

void Provider::getTimeline(const std::function<void(const Timeline&)>& completion) const {
  const double date = now();
  // Example: a reading from 1000.0 to 1001.1 is dated 1000.0 and gets reload_after 1301.1.
  Stats stats = reading();
  // From the end of the reading, not from the entry's date.
  const double reload = now() + kReloadSeconds;
  completion(Timeline{{Entry{date, std::move(stats)}}, reload});
}

}  // namespace zelvo::widget
