#pragma once
// The system monitor's commands: the live snapshot, the energy and network lists, ending a
// process. The list commands take their measurer, so the cache can be tested with a stand-in.
#include <functional>
#include <vector>

#include "commands/command.hpp"
#include "platform/energy_probe.hpp"
#include "platform/network_probe.hpp"

namespace zelvo {

asio::awaitable<Answer> system_stats_command(Args args, SharedState& state);
asio::awaitable<Answer> process_energy_command(Args args, SharedState& state);
asio::awaitable<Answer> process_network_command(Args args, SharedState& state);
asio::awaitable<Answer> kill_process_command(Args args, SharedState& state);

using EnergyMeasurer = std::function<Result<std::vector<EnergyReading>>()>;
using TrafficReader = std::function<Result<std::vector<TrafficReading>>()>;

// The measurement runs on the blocking pool with the lock released; at most one is in flight.
asio::awaitable<Answer> process_energy(Guarded<EnergyCache>& cache, bool force, EnergyMeasurer measure,
                                       MonoClock clock);
asio::awaitable<Answer> process_network(Guarded<Sampler>& sampler, TrafficReader read);

// The checks and the signal of kill_process, without the argument decoding.
Answer kill_process(Guarded<Sampler>& sampler, std::uint32_t pid, bool force);

}  // namespace zelvo
