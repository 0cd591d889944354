// The Trash mover against `gio trash` on the same items: 1,000 small files, and one folder of
// 100,000 files. Each run moves freshly made items into a Trash of the bench's own (its data
// folder is set before GLib reads it), so nothing reaches the user's Trash. Then our mover alone on
// one item whose name is free and one whose name 100,000 items in the Trash have, and on
// 1,000 folders beside 20 and beside 5,000 mounts, made in a mount namespace of the bench's own
// (needs the right to make mounts; skipped without it).
//   build/bench/trash_bench [FOLDER=/tmp] [RUNS=5] [SHAPES=all|mounts|names]
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/removal/trash_mover.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::vector<std::string> small_files(const fs::path& at, int n) {
  fs::create_directories(at);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(at / ("file-" + std::to_string(i) + ".txt"));
    std::ofstream(out.back()) << "small";
  }
  return out;
}

std::string big_folder(const fs::path& at, int n) {
  for (int d = 0; d < 100; ++d) {
    const fs::path sub = at / ("d" + std::to_string(d));
    fs::create_directories(sub);
    for (int i = 0; i < n / 100; ++i) std::ofstream(sub / ("f" + std::to_string(i))) << "x";
  }
  return at;
}

bool gio_trash(const std::vector<std::string>& paths) {
  std::vector<char*> argv = {const_cast<char*>("gio"), const_cast<char*>("trash")};
  for (const auto& p : paths) argv.push_back(const_cast<char*>(p.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (::posix_spawnp(&pid, "gio", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ours(const std::vector<std::string>& paths) {
  for (const auto& p : paths) {
    if (!zelvo::move_to_trash(p)) return false;
  }
  return true;
}

std::vector<std::string> small_folders(const fs::path& at, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(at / ("folder-" + std::to_string(i)));
    fs::create_directories(out.back());
    std::ofstream(out.back() + "/file.txt") << "small";
  }
  return out;
}

// `n` bind mounts of one empty folder below `at`, in the bench's own mount namespace.
std::vector<std::string> make_mounts(const fs::path& at, int n) {
  fs::create_directories(at / "source");
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    const std::string point = at / ("m" + std::to_string(i));
    fs::create_directories(point);
    if (::mount((at / "source").c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) break;
    out.push_back(point);
  }
  return out;
}

void unmount_all(const std::vector<std::string>& points) {
  for (const auto& p : points) ::umount2(p.c_str(), MNT_DETACH);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = fs::path(argc > 1 ? argv[1] : "/tmp") / ("zelvo-trash-bench-" + std::to_string(::getpid()));
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string only = argc > 3 ? argv[3] : "all";
  const bool mounts_only = only == "mounts";
  const bool names_only = only == "names";
  fs::create_directories(base / "data");
  ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);

  struct Shape {
    const char* name;
    std::vector<double> ours, gio;
  } shapes[] = {{"1000 small files", {}, {}}, {"one folder of 100000 files", {}, {}}};
  for (int r = 0; r < (mounts_only || names_only ? 0 : runs); ++r) {
    for (int who = 0; who < 2; ++who) {  // interleaved: ours, then gio, each run
      const fs::path at = base / ("run" + std::to_string(r) + (who == 0 ? "-ours" : "-gio"));
      const auto files = small_files(at / "small", 1000);
      const std::vector<std::string> folder = {big_folder(at / "big", 100000)};
      auto t = Clock::now();
      const bool ok1 = who == 0 ? ours(files) : gio_trash(files);
      (who == 0 ? shapes[0].ours : shapes[0].gio).push_back(ms_since(t));
      t = Clock::now();
      const bool ok2 = who == 0 ? ours(folder) : gio_trash(folder);
      (who == 0 ? shapes[1].ours : shapes[1].gio).push_back(ms_since(t));
      if (!ok1 || !ok2) {
        std::fprintf(stderr, "a move failed (%s)\n", who == 0 ? "ours" : "gio trash");
        fs::remove_all(base);
        return 1;
      }
    }
  }
  if (!mounts_only && !names_only) std::printf("%-28s %12s %12s %10s\n", "items", "ours_ms", "gio_ms", "ours/gio");
  for (const auto& s : shapes) {
    if (mounts_only || names_only) break;
    const double o = median(s.ours), g = median(s.gio);
    std::printf("%-28s %12.1f %12.1f %10.2f\n", s.name, o, g, o / g);
  }

  // One item whose name 100,000 items in the Trash already have, beside one whose name is free:
  // the search for a free name must cost next to nothing however many are taken.
  if (!mounts_only) {
    const fs::path info = base / "data" / "Trash" / "info";
    fs::create_directories(info);
    constexpr int kTaken = 100000;
    for (int n = 1; n <= kTaken; ++n) {
      std::ofstream(info / (n == 1 ? std::string("dup.txt.trashinfo") : "dup.txt." + std::to_string(n) + ".trashinfo"))
          << "[Trash Info]\n";
    }
    std::vector<double> free_name, taken_names;
    for (int r = 0; r < runs; ++r) {
      const fs::path at = base / ("names" + std::to_string(r));
      fs::create_directories(at);
      const std::string fresh = at / ("fresh-" + std::to_string(r) + ".txt");
      const std::string dup = at / "dup.txt";
      std::ofstream(fresh) << "small";
      std::ofstream(dup) << "small";
      auto t = Clock::now();
      const bool ok1 = zelvo::move_to_trash(fresh).ok();
      free_name.push_back(ms_since(t));
      t = Clock::now();
      const bool ok2 = zelvo::move_to_trash(dup).ok();
      taken_names.push_back(ms_since(t));
      if (!ok1 || !ok2) {
        std::fprintf(stderr, "a move failed (%s)\n", ok1 ? "100000 names taken" : "its name free");
        fs::remove_all(base);
        return 1;
      }
    }
    std::printf("%-34s %12s\n", "one item", "ours_ms");
    std::printf("%-34s %12.2f\n", "its name free", median(free_name));
    std::printf("%-34s %12.2f\n", "100000 of its name taken", median(taken_names));
  }

  if (names_only) {
    fs::remove_all(base);
    return 0;
  }

  // Every folder moved asks whether it holds a mount; the table is long here.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    std::printf("(no mount namespace of its own here: the mount shapes are left out)\n");
  } else {
    std::printf("%-34s %12s\n", "items", "ours_ms");
    for (const int mounts : {20, 5000}) {
      std::vector<double> times;
      const fs::path at = base / ("mounts-" + std::to_string(mounts));
      const auto points = make_mounts(at / "points", mounts);
      if (static_cast<int>(points.size()) != mounts) {
        std::fprintf(stderr, "only %zu of %d mounts could be made\n", points.size(), mounts);
        unmount_all(points);
        fs::remove_all(base);
        return 1;
      }
      for (int r = 0; r < runs; ++r) {
        const auto folders = small_folders(at / ("run" + std::to_string(r)), 1000);
        const auto t = Clock::now();
        if (!ours(folders)) {
          std::fprintf(stderr, "a move failed beside %d mounts\n", mounts);
          unmount_all(points);
          fs::remove_all(base);
          return 1;
        }
        times.push_back(ms_since(t));
      }
      unmount_all(points);
      const std::string name = "1000 folders beside " + std::to_string(mounts) + " mounts";
      std::printf("%-34s %12.1f\n", name.c_str(), median(times));
    }
  }
  fs::remove_all(base);
  return 0;
}
