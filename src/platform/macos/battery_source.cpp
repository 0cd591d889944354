/*
 * Runs ioreg under a five-second deadline and parses its output into the battery dictionary. A run
 * that fails, does not succeed or prints nothing gives none.
 */
#include "platform/battery_source.hpp"

#include "base/child_process.hpp"
#include "base/may_block.hpp"
#include "platform/macos/battery_command.hpp"
#include "platform/macos/battery_parse.hpp"

namespace zelvo {

std::optional<RegistryValue> read_battery_dictionary() {
  ZELVO_MAY_BLOCK();
  auto run = run_program(ioreg_battery_argv(), {.timeout = std::chrono::seconds(5), .capture_stderr = true});
  if (!run || !run->succeeded() || run->out.empty()) return std::nullopt;
  return parse_ioreg_battery(run->out);
}

}  // namespace zelvo
