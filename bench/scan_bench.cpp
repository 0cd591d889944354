// Times one folder scan as the command runs it (walk at depth 6, then the JSON answer) and prints
// one JSON line.
//
//   scan_bench PATH [RUNS=1]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/fd.hpp"
#include "disk/scan.hpp"
#include "disk/walk_budget.hpp"

namespace {

// Counts the node and every descendant, so a single leaf gives 1.
std::uint64_t count_nodes(const zelvo::Node& n) {
  std::uint64_t c = 1;
  for (const auto& child : n.children) c += count_nodes(child);
  return c;
}

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  zelvo::raise_descriptor_limit();
  // As the application does at start.
  zelvo::walking::start_walk_threads();
  if (argc < 2) {
    std::fprintf(stderr, "usage: scan_bench PATH [RUNS]\n");
    return 2;
  }
  const std::string path = argv[1];
  // RUNS of 0 or less prints nothing.
  const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    auto result = zelvo::scan_directory(path);
    // The walk and the JSON text are timed apart, reported as elapsed_ms and json_ms.
    const double walk = ms_since(t0);
    // A failed scan prints its error and ends the program with status 1, skipping any remaining
    // runs.
    if (!result) {
      std::fprintf(stderr, "%s\n", result.error().c_str());
      return 1;
    }
    const auto t1 = std::chrono::steady_clock::now();
    // json_bytes is this text's length.
    const std::string text = zelvo::json_text_of(*result);
    const double json = ms_since(t1);
    std::printf(
        "{\"elapsed_ms\":%.1f,\"json_ms\":%.2f,\"json_bytes\":%zu,\"nodes\":%llu,\"size\":%llu,\"file_count\":%llu}\n",
        walk, json, text.size(), static_cast<unsigned long long>(count_nodes(result->tree)),
        static_cast<unsigned long long>(result->tree.size), static_cast<unsigned long long>(result->tree.file_count));
    std::fflush(stdout);
  }
  return 0;
}
