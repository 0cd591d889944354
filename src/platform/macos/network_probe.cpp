/*
 * Runs nettop with a 20-second timeout and parses its output, decoded as lossy UTF-8, into traffic
 * readings.
 */
#include "platform/network_probe.hpp"

#include "base/child_process.hpp"
#include "base/may_block.hpp"
#include "base/text.hpp"
#include "platform/macos/network_command.hpp"
#include "platform/macos/network_parse.hpp"

namespace zelvo {

Result<std::vector<TrafficReading>> read_traffic() {
  ZELVO_MAY_BLOCK();
  auto run = run_program(nettop_argv(), {.timeout = std::chrono::seconds(20)});
  // A failure to run becomes a page-facing error that carries the run's own error text.
  if (!run) return Error{"Could not run nettop: " + run.error()};
  return parse_nettop(lossy_utf8(run->out));
}

}  // namespace zelvo
