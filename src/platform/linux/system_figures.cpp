// The machine's figures from /proc, /sys, uname and the user database.
#include "platform/system_figures.hpp"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <mutex>
#include <unordered_map>

#include "base/may_block.hpp"
#include "base/number_text.hpp"
#include "platform/linux/proc_parse.hpp"

namespace zelvo {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint32_t> all_pids() {
  std::vector<std::uint32_t> pids;
  for (const auto& name : proc::numeric_entries("/proc")) {
    if (auto pid = parse_unsigned<std::uint32_t>(name)) pids.push_back(*pid);
  }
  return pids;
}

double parse_double(std::string_view s) {
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

class LinuxFigures final : public SystemFigures {
 public:
  LinuxFigures() : ticks_per_second_(static_cast<double>(::sysconf(_SC_CLK_TCK))),
                   page_size_(static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE))),
                   os_release_(proc::parse_os_release_name(proc::read_text("/etc/os-release").value_or(""))) {
    if (ticks_per_second_ <= 0) ticks_per_second_ = 100;
  }

  std::vector<float> cpu_use() override {
    auto now = proc::parse_cpu_ticks(proc::read_text("/proc/stat").value_or(""));
    auto use = proc::cpu_use_between(cpu_before_, now);
    cpu_before_ = std::move(now);
    return use;
  }

  std::string cpu_brand() override { return proc::parse_cpu_brand(proc::read_text("/proc/cpuinfo").value_or("")); }

  MemoryFigures memory() override { return proc::parse_meminfo(proc::read_text("/proc/meminfo").value_or("")); }

  std::vector<InterfaceCounters> interfaces() override {
    return proc::parse_net_dev(proc::read_text("/proc/net/dev").value_or(""));
  }

  std::vector<ProcessFigures> processes() override {
    ZELVO_MAY_BLOCK();
    auto now = Clock::now();
    double dt = last_table_ ? std::chrono::duration<double>(now - *last_table_).count() : 0;
    last_table_ = now;
    double uptime = read_uptime();
    std::unordered_map<std::uint32_t, Known> next;
    std::vector<ProcessFigures> out;
    for (auto pid : all_pids()) {
      std::string dir = "/proc/" + std::to_string(pid);
      auto stat = proc::parse_pid_stat(proc::read_text(dir + "/stat").value_or(""));
      if (!stat) continue;
      ProcessFigures p;
      p.pid = pid;
      p.ppid = stat->ppid;
      p.kernel_thread = stat->kernel_thread;
      p.name = proc::process_name(dir, stat->name);
      std::uint64_t ticks = saturating_add(stat->utime, stat->stime);
      Known known{stat->starttime, ticks, std::nullopt};
      auto old = known_.find(pid);
      // A different start time is a new process under a reused pid: no delta against the old one's
      // ticks, and its owner is read afresh.
      if (old != known_.end() && old->second.starttime == stat->starttime) {
        known.uid = old->second.uid;
        if (dt > 0 && ticks >= old->second.ticks) {
          p.cpu = static_cast<float>(static_cast<double>(ticks - old->second.ticks) / ticks_per_second_ / dt * 100.0);
        }
      }
      if (!known.uid) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) == 0) known.uid = st.st_uid;
      }
      p.uid = known.uid;
      p.memory = resident_bytes(dir, *stat);
      double started = static_cast<double>(stat->starttime) / ticks_per_second_;
      p.run_time = saturating_u64(uptime - started);
      next.emplace(pid, known);
      out.push_back(std::move(p));
    }
    known_ = std::move(next);
    return out;
  }

  // The kernel reads a process's resident pages through its main thread's memory map, and gives
  // 0 when that thread has none: it has ended while other threads run on (their map is the
  // process's), or the whole process is exiting or a zombie. Every process but a kernel thread
  // holds some resident page while it runs, so a 0 is asked of its other threads, and none of
  // them with a map means that nothing can be read. A few threads are tried: a thread that has a
  // map gives the process's whole figure.
  std::optional<std::uint64_t> resident_bytes(const std::string& dir, const proc::PidStat& stat) const {
    if (stat.rss_pages > 0 || stat.kernel_thread) return saturating_mul(stat.rss_pages, page_size_);
    int tried = 0;
    for (const auto& tid : proc::numeric_entries(dir + "/task")) {
      if (++tried > 8) break;
      auto thread = proc::parse_pid_stat(proc::read_text(dir + "/task/" + tid + "/stat").value_or(""));
      if (thread && thread->rss_pages > 0) return saturating_mul(thread->rss_pages, page_size_);
    }
    return std::nullopt;
  }

  void fill_disk(ProcessFigures& p) override {
    ZELVO_MAY_BLOCK();
    // Readable for the user's own processes (all of them as root); another user's stay 0.
    if (auto io = proc::parse_pid_io(proc::read_text("/proc/" + std::to_string(p.pid) + "/io").value_or(""))) {
      p.disk_read = io->read_bytes;
      p.disk_written = io->write_bytes;
    }
  }

  HostFigures host() override {
    HostFigures h;
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) == 0) h.name = name;
    struct utsname u {};
    if (::uname(&u) == 0) {
      h.kernel = u.release;
      h.arch = u.machine;
      const std::string& pretty = os_release_;
      h.os = std::string(u.sysname) + (pretty.empty() ? "" : " (" + pretty + ")");
    }
    h.uptime = saturating_u64(read_uptime());
    auto load = proc::read_text("/proc/loadavg").value_or("");
    std::string_view rest = load;
    for (auto& v : h.load_avg) {
      rest = trim_ascii(rest);
      auto sp = rest.find(' ');
      v = parse_double(rest.substr(0, sp));
      rest = sp == std::string_view::npos ? std::string_view{} : rest.substr(sp);
    }
    return h;
  }

  std::map<std::uint32_t, std::string> users() override {
    ZELVO_MAY_BLOCK();
    static std::mutex database;
    std::lock_guard lock(database);
    std::map<std::uint32_t, std::string> out;
    ::setpwent();
    while (auto* pw = ::getpwent()) out.emplace(pw->pw_uid, pw->pw_name);
    ::endpwent();
    return out;
  }

 private:
  struct Known {
    std::uint64_t starttime = 0, ticks = 0;
    std::optional<std::uint32_t> uid;
  };

  static double read_uptime() {
    auto text = proc::read_text("/proc/uptime").value_or("0");
    return parse_double(trim_ascii(text).substr(0, trim_ascii(text).find(' ')));
  }

  double ticks_per_second_;
  std::uint64_t page_size_;
  std::string os_release_;  // read once: it changes only with an upgrade and a restart
  std::vector<proc::CpuTicks> cpu_before_;
  std::optional<Clock::time_point> last_table_;
  std::unordered_map<std::uint32_t, Known> known_;
};

}  // namespace

std::unique_ptr<SystemFigures> make_system_figures() { return std::make_unique<LinuxFigures>(); }

}  // namespace zelvo
