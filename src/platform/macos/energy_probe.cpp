#include "platform/energy_probe.hpp"

#include "base/child_process.hpp"
#include "base/may_block.hpp"
#include "base/text.hpp"
#include "platform/macos/energy_command.hpp"
#include "platform/macos/energy_parse.hpp"

namespace zelvo {

Result<std::vector<EnergyReading>> measure_energy_readings() {
  ZELVO_MAY_BLOCK();
  // Two samples take top about two seconds; the deadline only stops one that hangs.
  auto run = run_program(top_energy_argv(), {.timeout = std::chrono::seconds(20), .capture_stderr = true});
  if (!run) return Error{"Could not run top: " + run.error()};
  return parse_top_energy(lossy_utf8(run->out));
}

}  // namespace zelvo
