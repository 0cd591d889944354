// Times the developer-junk report as the command computes it (the cache places under HOME, the
// project walk below ROOT, every find measured) and prints one JSON line per run. With LIST, the
// found folders of the last run are written there, one a line, for other tools to measure.
//
//   junk_bench ROOT [RUNS=1] [LIST]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/fd.hpp"
#include "disk/junk.hpp"

int main(int argc, char** argv) {
  zelvo::raise_descriptor_limit();
  if (argc < 2) {
    std::fprintf(stderr, "usage: junk_bench ROOT [RUNS] [LIST]\n");
    return 2;
  }
  const std::string root = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
  for (int i = 0; i < runs; ++i) {
    auto report = zelvo::scan_developer_junk(root);
    if (!report) {
      std::fprintf(stderr, "%s\n", report.error().c_str());
      return 1;
    }
    std::size_t items = 0;
    for (const auto& g : report->groups) items += g.items.size();
    std::printf("{\"elapsed_ms\":%llu,\"groups\":%zu,\"items\":%zu,\"total\":%llu}\n",
                static_cast<unsigned long long>(report->elapsed_ms), report->groups.size(), items,
                static_cast<unsigned long long>(report->total));
    std::fflush(stdout);
    if (i + 1 == runs && argc > 3) {
      std::ofstream list(argv[3]);
      for (const auto& g : report->groups) {
        for (const auto& item : g.items) list << item.path << '\n';
      }
    }
  }
  return 0;
}
