/*
 * Turns energy and network readings into at most 20 ranked rows and keeps their caches between
 * runs. A caller takes energy_begin or network_begin under the lock and runs the probe only when
 * that returns none. It then hands the result to the matching finish call, which clears the busy
 * flag. A failed run falls back to the cached rows when there are any.
 */
#include "system/lists.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "base/number_text.hpp"

namespace zelvo {
namespace {

// The IEEE 754 total order as an integer key.
std::int64_t total_order(double d) {
  auto bits = std::bit_cast<std::int64_t>(d);
  // Negative patterns get their low 63 bits flipped, so more negative numbers sort lower; -0.0
  // (INT64_MIN) becomes -1, just below +0.0 at 0.
  return bits < 0 ? bits ^ 0x7fffffffffffffff : bits;
}

Result<std::vector<ProcessUsage>> serve_cached(const std::vector<ProcessUsage>& rows, const std::string& error,
                                               const char* what) {
  // With nothing cached, the error goes back to the caller unchanged.
  if (rows.empty()) return Error{error};
  std::fprintf(stderr, "%s sampling failed, serving cached rows: %s\n", what, error.c_str());
  return rows;
}

}  // namespace

std::vector<ProcessUsage> energy_rows(const std::vector<EnergyReading>& readings) {
  std::vector<ProcessUsage> rows;
  for (const auto& r : readings) {
    // This comparison also drops NaN and negative values.
    if (r.value > 0) rows.push_back({.pid = r.pid, .name = r.name, .value = r.value});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return total_order(a.value) > total_order(b.value); });
  if (rows.size() > kListRows) rows.resize(kListRows);
  return rows;
}

std::optional<std::vector<ProcessUsage>> energy_begin(EnergyCache& cache, bool force, MonoTime now) {
  bool stale = !cache.at || whole_seconds(*cache.at, now) >= 30 || force;
  // A busy cache answers its rows even when force is set, so only one run is in flight.
  if (cache.busy || !stale) return cache.rows;
  cache.busy = true;
  return std::nullopt;
}

Result<std::vector<ProcessUsage>> energy_finish(EnergyCache& cache, Result<std::vector<ProcessUsage>> run,
                                                MonoTime started) {
  cache.busy = false;
  if (!run) return serve_cached(cache.rows, run.error(), "energy");
  cache.rows = *run;
  cache.at = started;
  return std::move(*run);
}

std::optional<std::vector<ProcessUsage>> network_begin(Sampler& s, MonoTime now) {
  // Within 8 whole seconds of the last good run the cache answers, whether busy or not.
  if (s.net_at && whole_seconds(*s.net_at, now) < 8) return s.net_rows;
  if (s.net_busy) return s.net_rows;
  s.net_busy = true;
  return std::nullopt;
}

Result<std::vector<ProcessUsage>> network_finish(Sampler& s, Result<std::vector<TrafficReading>> run,
                                                 MonoTime started) {
  s.net_busy = false;
  if (!run) return serve_cached(s.net_rows, run.error(), "network");
  std::vector<ProcessUsage> rows;
  for (const auto& r : *run) rows.push_back({.pid = r.pid, .name = r.name, .rx = r.rx, .tx = r.tx});
  if (s.net_at) {
    double dt = seconds_between(*s.net_at, started);
    // Rates need a previous run at least 50 ms earlier, and a pid absent from that run keeps rates
    // of 0. Example: rx going from 1000 to 5000 over 2 s gives 2000 B/s.
    if (dt >= 0.05 && !rows.empty() && !s.net_prev.empty()) {
      for (auto& row : rows) {
        auto prev = s.net_prev.find(row.pid);
        if (prev == s.net_prev.end()) continue;
        // Counters that fell (sockets closed) moved nothing; never a wrapped huge rate.
        row.rx_rate = row.rx > prev->second.first ? saturating_u64(static_cast<double>(row.rx - prev->second.first) / dt) : 0;
        row.tx_rate = row.tx > prev->second.second ? saturating_u64(static_cast<double>(row.tx - prev->second.second) / dt) : 0;
      }
    }
  }
  // The baseline is taken before zero-traffic rows are dropped, so those processes still have one
  // next time.
  s.net_prev.clear();
  for (const auto& row : rows) s.net_prev[row.pid] = {row.rx, row.tx};
  s.net_at = started;
  std::erase_if(rows, [](const auto& r) { return r.rx == 0 && r.tx == 0; });
  // Higher combined rate first, then higher combined totals.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    auto ra = saturating_add(a.rx_rate, a.tx_rate), rb = saturating_add(b.rx_rate, b.tx_rate);
    if (ra != rb) return ra > rb;
    return saturating_add(a.rx, a.tx) > saturating_add(b.rx, b.tx);
  });
  if (rows.size() > kListRows) rows.resize(kListRows);
  s.net_rows = rows;
  return rows;
}

}  // namespace zelvo
