#pragma once
// The live reading. Processor and network use are differences over a one-second pause, so a
// reading blocks its caller for a little over a second. Nothing is kept between readings.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <ifaddrs.h>

#include "probe_text.hpp"
#include "stats.hpp"

namespace zelvo::widget {

struct NetBytes {
  std::uint32_t rx = 0;
  std::uint32_t tx = 0;
};

// One interface's link-level counters, by the interface's name.
struct LinkCounters {
  std::string name;
  NetBytes bytes;
};
using LinkSample = std::vector<LinkCounters>;

struct Traffic {
  std::uint64_t rx = 0;
  std::uint64_t tx = 0;
};

// Where a reading comes from. The defaults are the machine's; tests point the folders at fixtures
// and replace the counters and the pause, so nothing sleeps.
struct ProbeSources {
  std::string proc = "/proc";
  std::string sys = "/sys";
  std::string by_label = "/dev/disk/by-label";
  std::string root = "/";  // the volume measured and named
  // The link-level byte counters of every interface but loopback; none when the list cannot be had.
  std::function<std::optional<LinkSample>()> net_bytes;
  std::function<void()> pause;
};

class Probe {
 public:
  Probe() = delete;
  static Stats read(const ProbeSources& sources = live());
  static ProbeSources live();

 private:
  struct Volume {
    std::string name;
    double total = 0;
    double free = 0;
  };
  static std::optional<CpuTicks> cpuTicks(const ProbeSources& sources);
  static std::optional<LinkSample> netBytes(const ProbeSources& sources);
  static Volume volume(const ProbeSources& sources);
};

// The interface list walked for its counters (public for the tests that build lists): entries
// without an address or a name, loopback ones, those of another family than link level and those
// without data are skipped. An interface listed twice keeps its first entry.
LinkSample link_counters(const ifaddrs* list);

// The traffic between two samples, taken per interface matched by name, each difference modulo
// 2^32 as the kernel's 32-bit counters wrap: one sum of every interface would wrap to nearly 2^32
// as soon as an interface came or went between the samples. An interface in only one of them
// (gone, or new) moved nothing that can be told.
Traffic traffic_between(const LinkSample& first, const LinkSample& second);

// The volume name of the device `device`: the label under `by_label` that leads to it, else
// "Computer".
std::string volume_name(const std::string& by_label, std::uint64_t device);

}  // namespace zelvo::widget
