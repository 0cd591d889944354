/*
 * Builds the top arguments: two samples of 40 processes, sorted by power.
 */
#include "platform/macos/energy_command.hpp"

namespace zelvo {

std::vector<std::string> top_energy_argv() {
  return {"top", "-l", "2", "-n", "40", "-o", "power", "-stats", "pid,command,cpu,power"};
}

}  // namespace zelvo
