#pragma once
// Readers of the /proc texts the system monitor uses, and of /etc/os-release. Pure: they take the
// file's bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_figures.hpp"

namespace zelvo::proc {

// Ticks of one logical processor from a "cpuN" line of /proc/stat.
struct CpuTicks {
  std::uint64_t busy = 0, total = 0;
};
std::vector<CpuTicks> parse_cpu_ticks(std::string_view stat_text);

// Percent use of each processor between two readings; a processor with no ticks between them, or
// one that is new in `now`, reads 0.
std::vector<float> cpu_use_between(const std::vector<CpuTicks>& before, const std::vector<CpuTicks>& now);

// /proc/meminfo; "used" is total minus MemAvailable.
MemoryFigures parse_meminfo(std::string_view text);

// The processor's name: the value of the first "model name" line of /proc/cpuinfo, as it stands
// after the colon (the sampler trims it); empty when there is none.
std::string parse_cpu_brand(std::string_view cpuinfo_text);

// PRETTY_NAME of /etc/os-release, without the quotes around it; empty when it is missing.
std::string parse_os_release_name(std::string_view text);

// /proc/net/dev: every interface with its byte counters.
std::vector<InterfaceCounters> parse_net_dev(std::string_view text);

// /proc/PID/stat. The name lies between the first "(" and the last ")", so a name holding
// brackets or spaces cannot shift the fields after it.
struct PidStat {
  std::string name;
  char state = '?';
  std::uint32_t ppid = 0;
  bool kernel_thread = false;  // PF_KTHREAD: no signal reaches it
  std::uint64_t utime = 0, stime = 0, starttime = 0, rss_pages = 0;
};
std::optional<PidStat> parse_pid_stat(std::string_view text);

// The kernel keeps only the first 15 bytes of a name. When `short_name` is that long and the base
// name of the command line's first word starts with it, that base name; otherwise `short_name`
// (a process that renamed itself keeps the name it chose).
std::string full_name(std::string_view short_name, std::string_view cmdline);
inline constexpr size_t kShortNameBytes = 15;

// The thread group (the process) a /proc/PID/status text belongs to.
std::optional<std::uint32_t> parse_status_tgid(std::string_view status_text);

// /proc/PID/io: bytes read from and written to storage.
struct PidIo {
  std::uint64_t read_bytes = 0, write_bytes = 0;
};
std::optional<PidIo> parse_pid_io(std::string_view text);

// Voluntary plus involuntary context switches from a /proc/PID/task/TID/status text.
std::uint64_t parse_context_switches(std::string_view status_text);

// The inode of a descriptor link "socket:[12345]".
std::optional<std::uint64_t> socket_inode(std::string_view link);

// Names in `folder` that begin with a digit: the processes of /proc, the threads of a task folder,
// the descriptors of an fd folder.
std::vector<std::string> numeric_entries(const std::string& folder);

// The whole of a small file, or its first `limit` bytes; none when it cannot be read.
std::optional<std::string> read_text(const std::string& path, size_t limit = SIZE_MAX);

// The name of the process whose /proc folder is `dir`, given its short name from the stat text:
// the command line is read only for a name the kernel may have cut.
std::string process_name(const std::string& dir, std::string short_name);

}  // namespace zelvo::proc
