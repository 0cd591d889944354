#pragma once
// Per-process network byte counters since their sockets opened. The Linux half sums the TCP
// counters of every socket (netlink sock_diag) per process, through the socket inodes under
// /proc/PID/fd (the user's own processes unless run as root).
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace zelvo {

struct TrafficReading {
  std::uint32_t pid = 0;
  std::string name;  // UTF-8
  std::uint64_t rx = 0, tx = 0;
};

// One reading of every process with sockets; the error is a page-facing text. Blocks (Linux: a
// netlink dump and a walk of every process's descriptors; macOS: a run of `nettop`): the blocking
// pool only.
Result<std::vector<TrafficReading>> read_traffic();

}  // namespace zelvo
