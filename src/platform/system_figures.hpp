#pragma once
// What the system monitor reads of the machine: processors, memory, interfaces, processes, host.
// The Linux half reads /proc, /sys, uname and the user database.
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelvo {

struct MemoryFigures {
  std::uint64_t total = 0, used = 0, available = 0, swap_total = 0, swap_free = 0;
};

// Byte counters of one interface since its counters started.
struct InterfaceCounters {
  std::string name;
  std::uint64_t rx = 0, tx = 0;
};

struct ProcessFigures {
  std::uint32_t pid = 0;
  std::uint32_t ppid = 0;
  std::string name;  // bytes as the system gives them
  float cpu = 0;     // percent of one core since the previous table refresh
  // Resident bytes; none when the process has no memory map left to read (it is exiting, or a
  // zombie), never a made-up 0.
  std::optional<std::uint64_t> memory;
  std::uint64_t disk_read = 0, disk_written = 0, run_time = 0;
  std::optional<std::uint32_t> uid;
  bool kernel_thread = false;
};

struct HostFigures {
  std::string name, os, kernel, arch;
  std::uint64_t uptime = 0;
  std::array<double, 3> load_avg{};
};

// One object is used from one thread at a time (the sampler's lock), on the runtime's workers
// (the live view's snapshot), never on the main loop.
class SystemFigures {
 public:
  virtual ~SystemFigures() = default;
  // Use of each logical processor since the previous call, in percent. Does not block: one small
  // /proc file (so are cpu_brand, memory, interfaces and host).
  virtual std::vector<float> cpu_use() = 0;
  virtual std::string cpu_brand() = 0;
  virtual MemoryFigures memory() = 0;
  virtual std::vector<InterfaceCounters> interfaces() = 0;
  // Every process, processor use measured since the previous call; the disk figures are left 0
  // for fill_disk, which is asked only for the rows that are shown. Blocks: a walk of every
  // process's files, as long as the machine has processes.
  virtual std::vector<ProcessFigures> processes() = 0;
  // Blocks: one process's counters file, which waits on that process's own locks.
  virtual void fill_disk(ProcessFigures&) {}
  virtual HostFigures host() = 0;
  // Blocks: the user database, which may be a directory service across the network.
  virtual std::map<std::uint32_t, std::string> users() = 0;
};

// The machine's own figures. Any thread; does not block.
std::unique_ptr<SystemFigures> make_system_figures();

}  // namespace zelvo
