// The icon converter on crafted and ordinary icons: for each, the exit status, the converter's
// peak resident memory (the kernel's count for the child), its processor and its wall time, ended
// after 20 s as the icons command ends it. Then the icons command's conversions of 50 ordinary
// bundles, alone and beside 50 crafted ones: the time to the answer and the icons in it. The
// icons are made in a temporary folder and removed afterwards.
//   build/bench/icon_bench [CONVERTER=build/corvel-icon-convert] [RUNS=3] [BUNDLES=50]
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

#include "apps/icons.hpp"
#include "support/costly_pictures.hpp"
#include "support/zero_png.hpp"

namespace {

struct Figures {
  int status = -1;  // 128 + the signal that ended it; 999 when ended after 20 s
  long peak_kib = 0;
  double cpu_ms = 0;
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
  bool ended = false;
  while (pid > 0) {
    const pid_t got = ::wait4(pid, &status, WNOHANG, &usage);
    if (got == pid) break;
    if (got < 0) return f;
    if (!ended && std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
      ::kill(pid, SIGKILL);
      ended = true;
    }
    ::usleep(2000);
  }
  if (pid > 0) {
    f.status = ended ? 999 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    f.peak_kib = usage.ru_maxrss;
    f.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  }
  f.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return f;
}

// An SVG whose filter the markup names once, drawn 8^4 times through nested <use> elements: past
// what the converter's check counts, so only its processor-time limit ends it.
std::string nested_uses_svg() {
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"1024\" "
      "height=\"1024\"><defs><filter id=\"b\"><feGaussianBlur stdDeviation=\"40\"/></filter><g id=\"l0\"><rect "
      "width=\"100%\" height=\"100%\" fill=\"#336699\" filter=\"url(#b)\"/></g>";
  for (int level = 1; level <= 4; ++level) {
    svg += "<g id=\"l" + std::to_string(level) + "\">";
    for (int k = 0; k < 8; ++k) svg += "<use xlink:href=\"#l" + std::to_string(level - 1) + "\"/>";
    svg += "</g>";
  }
  return svg + "</defs><use xlink:href=\"#l4\"/></svg>";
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
  const int bundles = argc > 3 ? std::max(1, std::atoi(argv[3])) : 50;
  const char* names[] = {"20000x20000 PNG alone (ic10)", "20000x20000 PNG alone (ic09)",
                         "20000x20000 PNG beside a 512x512 one", "20000x20000 PNG file",
                         "ordinary: 1024, 512, 256, 128", "progressive JPEG, 10 scans",
                         "the same, 100,000 scans", "SVG of 10 blurred rectangles", "SVG of 2,000",
                         "SVG of 4,096 by nested uses"};
  const auto plain_jpeg = zelvo::testing::progressive_jpeg(folder.string(), 1024, 0);
  const auto crafted_jpeg = zelvo::testing::progressive_jpeg(folder.string(), 1024, 100000);
  if (!plain_jpeg || !crafted_jpeg) {
    std::fprintf(stderr, "icon_bench: ImageMagick's convert makes the JPEGs\n");
    return 1;
  }
  const std::string crafted_svg = zelvo::testing::blurred_svg(2000, 1024);
  const std::string nested_svg = nested_uses_svg();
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
        *plain_jpeg,
        *crafted_jpeg,
        zelvo::testing::blurred_svg(10, 1024),
        crafted_svg,
        nested_svg,
    };
    for (std::size_t i = 0; i < std::size(bytes); ++i) {
      std::ofstream(folder / std::to_string(i), std::ios::binary) << bytes[i];
    }
  }
  std::printf("converter: %s, %d runs each, peak and time the largest of the runs (target: 256 MiB)\n",
              converter.c_str(), runs);
  std::printf("%-38s %10s %6s %10s %10s %10s\n", "icon", "file_MB", "status", "peak_MiB", "cpu_ms", "ms");
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const fs::path in = folder / std::to_string(i), out = folder / "out.png";
    Figures worst;
    for (int r = 0; r < runs; ++r) {
      const Figures f = run(converter, in, out);
      worst.status = f.status;
      worst.peak_kib = std::max(worst.peak_kib, f.peak_kib);
      worst.cpu_ms = std::max(worst.cpu_ms, f.cpu_ms);
      worst.ms = std::max(worst.ms, f.ms);
    }
    std::printf("%-38s %10.2f %6d %10.1f %10.1f %10.1f\n", names[i], fs::file_size(in) / 1e6, worst.status,
                worst.peak_kib / 1024.0, worst.cpu_ms, worst.ms);
  }

  // The icons command's conversions, as it makes them, of bundles whose AppIcon.icns is each kind.
  const std::string ordinary = (folder / "4").string();
  auto bundle = [&](const std::string& name, const fs::path& icon) {
    const fs::path b = folder / "bundles" / (name + ".app");
    fs::create_directories(b / "Contents/Resources");
    fs::copy_file(icon, b / "Contents/Resources/AppIcon.icns");
    return b.string();
  };
  std::vector<std::string> plain, jpeg_and_svg, beyond;
  for (int i = 0; i < bundles; ++i) {
    plain.push_back(bundle("Plain" + std::to_string(i), ordinary));
    jpeg_and_svg.push_back(bundle("Crafted" + std::to_string(i), folder / (i % 2 ? "6" : "8")));
    beyond.push_back(bundle("Nested" + std::to_string(i), folder / "9"));
  }
  const fs::path tmp = folder / "tmp";
  fs::create_directories(tmp);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> parts;
  } calls[] = {
      {"ordinary alone", {plain}},
      {"crafted JPEG and SVG, then ordinary", {jpeg_and_svg, plain}},
      {"SVG of nested uses, then ordinary", {beyond, plain}},
  };
  std::printf("\n%d bundles of each kind, one call each, a fresh cache\n", bundles);
  std::printf("%-38s %8s %8s %10s\n", "bundles", "asked", "icons", "answer_ms");
  for (const auto& call : calls) {
    std::vector<std::string> request;
    for (const auto& part : call.parts) request.insert(request.end(), part.begin(), part.end());
    zelvo::IconCache cache;
    const auto start = std::chrono::steady_clock::now();
    const auto collected = zelvo::uncached(cache, request);
    const auto answer = zelvo::store_and_answer(cache, collected, zelvo::render_icons(collected, converter), request);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-38s %8zu %8zu %10.1f\n", call.what, request.size(), answer.size(), ms);
    std::fflush(stdout);
  }
  fs::remove_all(folder);
  return 0;
}
