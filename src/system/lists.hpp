#pragma once
// The per-process energy and network lists: how a run's readings become rows, and the cache steps
// taken under the lock before and after a run (the run itself holds no lock).
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "platform/energy_probe.hpp"
#include "platform/network_probe.hpp"
#include "system/state.hpp"

namespace zelvo {

inline constexpr std::size_t kListRows = 20;

// Positive values only, highest first (ties keep their order), at most 20.
std::vector<ProcessUsage> energy_rows(const std::vector<EnergyReading>& readings);

// The rows to answer at once, or none when this caller measures: then the cache is marked busy.
std::optional<std::vector<ProcessUsage>> energy_begin(EnergyCache& cache, bool force, MonoTime now);
// After the run that started at `started`: busy cleared, the cache updated on success. A failure
// answers the cached rows (with one line on standard error) or, with none cached, the error.
Result<std::vector<ProcessUsage>> energy_finish(EnergyCache& cache, Result<std::vector<ProcessUsage>> run,
                                                MonoTime started);

std::optional<std::vector<ProcessUsage>> network_begin(Sampler& sampler, MonoTime now);
Result<std::vector<ProcessUsage>> network_finish(Sampler& sampler, Result<std::vector<TrafficReading>> run,
                                                 MonoTime started);

}  // namespace zelvo
