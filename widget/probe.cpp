/*
 * Gathers the widget's readings from the running system: processor ticks and per-link network byte
 * counts are sampled twice around a pause, then memory, the root volume and the power supplies are
 * read once. ProbeSources supplies the folders plus the hooks for the network sample and the
 * pause, so other sources can stand in for the live ones. The raw texts go to parse_stat_ticks,
 * parse_meminfo and first_usable_battery; this file opens the files, walks the folders and
 * combines the results into Stats.
 */
#include "probe.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/if_link.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

namespace zelvo::widget {
namespace {

// /proc and /sys files are small; the machine line of /proc/stat comes first, so a long interrupt
// line further down never matters.
std::string read_file(const std::string& path, std::size_t limit = 64 * 1024) {
  // A file that cannot be opened reads as empty text.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string out;
  char buf[4096];
  while (out.size() < limit) {
    // Each read asks for no more than the room left under limit, so the result never exceeds it;
    // EINTR retries, while end of file or another error stops the loop.
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - out.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

std::vector<std::string> entry_names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    // Names starting with a dot, including . and .., are skipped; sorting keeps the order the same
    // from one read to the next.
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<LinkSample> live_net_bytes() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  // Success with no interfaces at all counts as no sample.
  if (!list) return std::nullopt;
  LinkSample sample = link_counters(list);
  ::freeifaddrs(list);
  return sample;
}

}  // namespace

LinkSample link_counters(const ifaddrs* list) {
  LinkSample sample;
  std::set<std::string_view> seen;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || !a->ifa_name) continue;
    // Loopback traffic is left out, and only AF_PACKET entries carry link statistics in ifa_data.
    if (static_cast<std::uint32_t>(a->ifa_flags) & IFF_LOOPBACK) continue;
    if (a->ifa_addr->sa_family != AF_PACKET) continue;
    if (!a->ifa_data) continue;
    // When a name appears more than once, its first entry is kept.
    if (!seen.insert(a->ifa_name).second) continue;
    // The link-level entries carry the kernel's 32-bit statistics, which wrap at 2^32.
    const auto* stats = static_cast<const rtnl_link_stats*>(a->ifa_data);
    sample.push_back({a->ifa_name, {stats->rx_bytes, stats->tx_bytes}});
  }
  return sample;
}

Traffic traffic_between(const LinkSample& first, const LinkSample& second) {
  std::map<std::string_view, NetBytes> before;
  for (const auto& l : first) before.emplace(l.name, l.bytes);
  Traffic moved;
  for (const auto& l : second) {
    auto old = before.find(l.name);
    if (old == before.end()) continue;
    // Subtracting and casting to 32 bits counts across a wrap: 10 after 4294967290 gives 16. A
    // link present in only one sample is left out.
    moved.rx += static_cast<std::uint32_t>(l.bytes.rx - old->second.rx);
    moved.tx += static_cast<std::uint32_t>(l.bytes.tx - old->second.tx);
  }
  return moved;
}

std::string volume_name(const std::string& by_label, std::uint64_t device) {
  for (const auto& name : entry_names(by_label)) {
    struct stat st {};
    if (::stat((by_label + "/" + name).c_str(), &st) != 0) continue;
    // stat follows the label's link to the block device, whose st_rdev is matched against the
    // device holding the root; the first match in sorted order wins.
    if (S_ISBLK(st.st_mode) && st.st_rdev == device) return decode_label(name);
  }
  return "Computer";
}

ProbeSources Probe::live() {
  ProbeSources s;
  s.net_bytes = live_net_bytes;
  // The live pause is one second, so the traffic figures cover one second.
  s.pause = [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
  return s;
}

std::optional<CpuTicks> Probe::cpuTicks(const ProbeSources& sources) {
  return parse_stat_ticks(read_file(sources.proc + "/stat"));
}

std::optional<LinkSample> Probe::netBytes(const ProbeSources& sources) {
  // Without a network hook there is no sample.
  return sources.net_bytes ? sources.net_bytes() : std::nullopt;
}

Probe::Volume Probe::volume(const ProbeSources& sources) {
  struct statvfs fs {};
  struct stat st {};
  // If either call fails, the volume is named Computer with zero sizes.
  if (::statvfs(sources.root.c_str(), &fs) != 0 || ::stat(sources.root.c_str(), &st) != 0) return {"Computer", 0, 0};
  // f_frsize is the unit of the block counts; f_bavail is what an ordinary user may still fill.
  const double unit = static_cast<double>(fs.f_frsize);
  // With f_frsize 4096, 1000 blocks give 4096000 bytes.
  return {volume_name(sources.by_label, st.st_dev), static_cast<double>(fs.f_blocks) * unit,
          static_cast<double>(fs.f_bavail) * unit};
}

Stats Probe::read(const ProbeSources& sources) {
  const auto ticks1 = cpuTicks(sources);
  const auto net1 = netBytes(sources);
  // The samples taken on either side of the pause bound the interval that CPU use and traffic are
  // measured over.
  if (sources.pause) sources.pause();
  const auto ticks2 = cpuTicks(sources);
  const auto net2 = netBytes(sources);

  Stats s;
  s.cpu = cpu_percent_between(ticks1, ticks2);

  const MemFigures mem = parse_meminfo(read_file(sources.proc + "/meminfo"));
  if (mem.total) {
    s.memTotal = static_cast<double>(*mem.total);
  } else {
    // Without a total from meminfo, physical pages times the page size gives it.
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) s.memTotal = static_cast<double>(pages) * static_cast<double>(page);
  }
  // Memory that cannot be handed out without swapping: everything the kernel does not count as
  // available.
  if (mem.total && mem.available && *mem.available <= *mem.total) {
    // memUsed keeps its default when the available figure is missing or larger than the total.
    s.memUsed = static_cast<double>(*mem.total - *mem.available);
  }

  const Volume v = volume(sources);
  s.diskName = v.name;
  s.diskTotal = v.total;
  // free comes from f_bavail, so blocks reserved for the superuser count as used.
  s.diskUsed = v.total - v.free;

  std::vector<PowerSupplyTexts> supplies;
  const std::string power = sources.sys + "/class/power_supply";
  for (const auto& name : entry_names(power)) {
    const std::string f = power + "/" + name + "/";
    // Each supply file is read with a 256-byte limit, and a missing file gives empty text.
    supplies.push_back({read_file(f + "scope", 256), read_file(f + "status", 256), read_file(f + "energy_now", 256),
                        read_file(f + "energy_full", 256), read_file(f + "charge_now", 256),
                        read_file(f + "charge_full", 256), read_file(f + "capacity", 256)});
  }
  if (auto b = first_usable_battery(supplies)) {
    s.battery = b->percent;
    s.charging = b->charging;
  }

  // A sample that could not be had gives no traffic: counting it as zero would report the whole
  // counter as one second's traffic.
  if (net1 && net2) {
    const Traffic moved = traffic_between(*net1, *net2);
    s.rx = static_cast<double>(moved.rx);
    s.tx = static_cast<double>(moved.tx);
  }
  return s;
}

}  // namespace zelvo::widget
