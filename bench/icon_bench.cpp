// The icon converter on crafted and ordinary icons: for each, the exit status, the converter's
// peak resident memory (the kernel's count for the child) and its wall time. The icons are made
// in a temporary folder and removed afterwards.
//   build/bench/icon_bench [CONVERTER=build/corvel-icon-convert] [RUNS=3]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/zero_png.hpp"

namespace {

struct Figures {
  int status = -1;
  long peak_kib = 0;
  double ms = 0;
};

Figures run(const std::string& converter, const std::string& in, const std::string& out) {
  const char* argv[] = {converter.c_str(), "-s",    "format",    "png",  "-Z", "128",
                        in.c_str(),        "--out", out.c_str(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stderr);
    ::execv(argv[0], const_cast<char**>(argv));
    ::_exit(127);
  }
  Figures f;
  int status = 0;
  rusage usage{};
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    f.peak_kib = usage.ru_maxrss;
  }
  f.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using zelvo::testing::icns_of;
  using zelvo::testing::zero_png;
  const std::string converter = argc > 1 ? argv[1] : "build/corvel-icon-convert";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  char folder_template[] = "/tmp/zelvo-icon-bench-XXXXXX";
  if (!::mkdtemp(folder_template)) return 1;
  const fs::path folder = folder_template;

  // Written first and let go, so the forked children start small: their peak counts from the fork.
  const char* names[] = {"20000x20000 PNG alone (ic10)", "20000x20000 PNG alone (ic09)",
                         "20000x20000 PNG beside a 512x512 one", "20000x20000 PNG file",
                         "ordinary: 1024, 512, 256, 128"};
  {
    const std::string huge = zero_png(20000, 20000);
    const std::string bytes[] = {
        icns_of({{"ic10", huge}}),
        icns_of({{"ic09", huge}}),
        icns_of({{"ic10", huge}, {"ic09", zero_png(512, 512)}}),
        huge,
        icns_of({{"ic10", zero_png(1024, 1024)},
                 {"ic09", zero_png(512, 512)},
                 {"ic08", zero_png(256, 256)},
                 {"ic07", zero_png(128, 128)}}),
    };
    for (std::size_t i = 0; i < std::size(bytes); ++i) {
      std::ofstream(folder / std::to_string(i), std::ios::binary) << bytes[i];
    }
  }
  std::printf("converter: %s, %d runs each, peak and time the largest of the runs (target: 256 MiB)\n",
              converter.c_str(), runs);
  std::printf("%-38s %10s %6s %10s %10s\n", "icon", "file_MB", "status", "peak_MiB", "ms");
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const fs::path in = folder / std::to_string(i), out = folder / "out.png";
    Figures worst;
    for (int r = 0; r < runs; ++r) {
      const Figures f = run(converter, in, out);
      worst.status = f.status;
      worst.peak_kib = std::max(worst.peak_kib, f.peak_kib);
      worst.ms = std::max(worst.ms, f.ms);
    }
    std::printf("%-38s %10.2f %6d %10.1f %10.1f\n", names[i], fs::file_size(in) / 1e6, worst.status,
                worst.peak_kib / 1024.0, worst.ms);
  }
  fs::remove_all(folder);
  return 0;
}
