// The application inventory and one application's detail on generated bundles, beside du -s over
// the same folders, in one run.
//
//   apps_bench [ROOT=/tmp/zelvo-apps-bench] [RUNS=7]
//
// ROOT is filled once (300 bundles of 200 to 400 files, Info.plists in the three forms, a home
// with support files for one of them) and reused afterwards.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/inventory.hpp"
#include "apps/related.hpp"
#include "base/child_process.hpp"
#include "base/fd.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kBundles = 300;

void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  // The parent folders are made first because opening the stream does not create them; the
  // temporary stream is closed at the end of this statement.
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string info_plist(int i) {
  // Example: i = 5 gives com.vendor5.app5, the id that generate gives support files to, and since
  // 5 % 3 == 2 that bundle gets the binary form.
  const std::string id = "com.vendor" + std::to_string(i % 17) + ".app" + std::to_string(i);
  switch (i % 3) {
    case 0:
      return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
             "<string>" + id + "</string><key>CFBundleName</key><string>App " + std::to_string(i) +
             "</string><key>CFBundleShortVersionString</key><string>1." + std::to_string(i) +
             "</string></dict></plist>\n";
    case 1:
      return "{ CFBundleIdentifier = \"" + id + "\"; CFBundleName = \"App " + std::to_string(i) +
             "\"; CFBundleVersion = 7; }\n";
    // Each offset and the table position are stored as a single byte, so this list only works
    // while it stays under 256 bytes; with the short ids made above it does.
    default: {
      // A binary list written by hand: a dictionary of one key and one string.
      const std::string key = "CFBundleIdentifier";
      std::string b = "bplist00";
      std::vector<std::size_t> offsets;
      offsets.push_back(b.size());
      b += "\xD1\x01\x02";
      offsets.push_back(b.size());
      b += "\x5F\x10" + std::string(1, static_cast<char>(key.size())) + key;
      offsets.push_back(b.size());
      b += "\x5F\x10" + std::string(1, static_cast<char>(id.size())) + id;
      const std::size_t table = b.size();
      for (auto o : offsets) b.push_back(static_cast<char>(o));
      std::string trailer(32, '\0');
      trailer[6] = 1;
      trailer[7] = 1;
      trailer[15] = 3;
      trailer[31] = static_cast<char>(table);
      return b + trailer;
    }
  }
}

void generate(const fs::path& root) {
  // A fixed seed makes every generation give the same file counts and sizes.
  std::srand(1);
  for (int i = 0; i < kBundles; ++i) {
    // Every tenth bundle sits one level deeper, so the inventory must descend: i = 20 gives
    // Applications/Suite/App20.app, while i = 5 gives Applications/App5.app.
    const fs::path bundle = root / "Applications" / (i % 10 == 0 ? "Suite" : "") / ("App" + std::to_string(i) + ".app");
    write(bundle / "Contents/Info.plist", info_plist(i));
    // Between 200 and 399 files per bundle.
    const int files = 200 + std::rand() % 200;
    for (int f = 0; f < files; ++f) {
      // One file in four goes under MacOS and the rest under Resources, spread over twelve
      // subfolders d0 to d11.
      const fs::path dir = bundle / "Contents" / (f % 4 == 0 ? "MacOS" : "Resources") / ("d" + std::to_string(f % 12));
      write(dir / ("f" + std::to_string(f)), std::string(static_cast<std::size_t>(std::rand() % 9000), 'x'));
    }
  }
  const fs::path lib = root / "home/Library";
  // Matches the id of App5.app, the bundle whose detail is timed, so its related items are found
  // among these files.
  const std::string id = "com.vendor5.app5";
  for (const char* rel : {"Caches/", "Containers/", "Application Support/", "WebKit/"}) {
    for (int f = 0; f < 50; ++f) write(lib / (rel + id) / ("f" + std::to_string(f)), std::string(3000, 'y'));
  }
  write(lib / ("Preferences/" + id + ".plist"), "p");
  // Two hundred unrelated launch agents sit beside one matching helper, so the detail must pick it
  // out among them.
  for (int f = 0; f < 200; ++f) write(lib / ("LaunchAgents/com.other" + std::to_string(f) + ".plist"), "a");
  write(lib / ("LaunchAgents/" + id + ".helper.plist"), "a");
  // The marker is written last, so a generation cut short leaves no marker and is redone on the
  // next start.
  write(root / "ready", "");
}

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // runs is at least 1, so v is never empty; with seven runs this picks index 3.
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  zelvo::raise_descriptor_limit();
  const fs::path root = argc > 1 ? argv[1] : "/tmp/zelvo-apps-bench";
  // A zero or unreadable count still gives one run.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  if (!fs::exists(root / "ready")) generate(root);

  zelvo::AppPlaces places;
  places.applications = (root / "Applications").string();
  // These point at a folder that is never made, so only the generated bundles are counted.
  places.system_applications = (root / "none").string();
  places.core_services = (root / "none").string();
  places.library = (root / "Library").string();
  // generate fills only home/Library; root/Library stays absent.
  places.home = (root / "home").string();
  const std::string detail_of = (root / "Applications/App5.app").string();
  // This is du over the same folder the inventory lists.
  const std::vector<std::string> du = {"du", "-s", "-B1", places.applications};

  // Warm the cache with each once.
  std::size_t apps = zelvo::list_applications(places).size();
  (void)zelvo::run_program(du);
  std::vector<double> inventory, detail, du_ms;
  std::size_t related = 0;
  for (int r = 0; r < runs; ++r) {
    auto t = std::chrono::steady_clock::now();
    apps = zelvo::list_applications(places).size();
    inventory.push_back(ms_since(t));
    t = std::chrono::steady_clock::now();
    auto d = zelvo::application_detail(detail_of, places);
    detail.push_back(ms_since(t));
    // Only the last run's count is printed.
    related = d ? d->related.size() : 0;
    t = std::chrono::steady_clock::now();
    auto ran = zelvo::run_program(du);
    du_ms.push_back(ms_since(t));
    // A failed du ends the whole run, because the ratio below would then mean nothing.
    if (!ran || !ran->succeeded()) {
      std::fprintf(stderr, "du failed\n");
      return 1;
    }
  }
  std::printf("bundles %zu, related items of one %zu, %d runs, medians:\n", apps, related, runs);
  std::printf("list_applications   %8.1f ms\n", median(inventory));
  std::printf("application_detail  %8.1f ms\n", median(detail));
  std::printf("du -s -B1           %8.1f ms\n", median(du_ms));
  // This is the ratio of the two medians, not the median of each run's ratio.
  std::printf("inventory / du      %8.3f (target at most 0.5)\n", median(inventory) / median(du_ms));
  return 0;
}
