// The search by name against the index program alone and against a walk with fd, for one query
// over the whole machine and over the home folder, on an index this program builds itself.
//
//   search_bench [QUERY=conf] [HOME=$HOME] [RUNS=10] [ROOT=/]
//   search_bench cold [QUERY=conf] [ROUNDS=7] [ROOT=/]
//   search_bench scan [QUERY=conf] [RUNS=15] [ROOT=/] [SCAN=/] [CAP]
//
// Prints the index's size, then per scope: the first answer and the median of RUNS of
// search_files, of `plocate` alone (same arguments, output read to the end) and of `fdfind` over
// the same scope, interleaved so that all three see the same cache.
//
// `cold`: a first answer as after a start, every time: the page cache (the index's file, the
// folders and inodes of the candidates) is dropped before each whole-machine search_files and
// before each plocate, taken in turn; prints each run and the medians. It needs root.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tbb/global_control.h>
#include <tbb/task_group.h>

#include "base/child_process.hpp"
#include "base/pools.hpp"
#include "disk/scan.hpp"
#include "disk/search.hpp"
#include "disk/walk_budget.hpp"

namespace {

using zelvo::run_program;
using Clock = std::chrono::steady_clock;

double ms_of(const std::function<void()>& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::size_t nul_count(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\0')); }

std::string run_out(const std::vector<std::string>& argv) {
  auto r = run_program(argv, {.timeout = std::chrono::minutes(10)});
  if (!r) {
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0].c_str(), r.error().c_str());
    std::exit(1);
  }
  return r->out;
}

bool drop_caches() {
  ::sync();
  FILE* f = std::fopen("/proc/sys/vm/drop_caches", "w");
  if (!f) return false;
  const bool ok = std::fputs("3\n", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int scan_mode(int argc, char** argv) {
  const std::string query = argc > 1 ? argv[1] : "conf";
  const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
  const std::string root = argc > 3 ? argv[3] : "/";
  const std::string scan_root = argc > 4 ? argv[4] : "/";
  std::optional<tbb::global_control> lower;
  if (argc > 5) lower.emplace(tbb::global_control::max_allowed_parallelism, std::strtoul(argv[5], nullptr, 10));
  zelvo::pools::set_thread_cap();
  char db_template[] = "/tmp/zelvo-search-bench-XXXXXX";
  if (!::mkdtemp(db_template)) return 1;
  const std::string db = std::string(db_template) + "/index.db";
  run_out({"updatedb", "--output", db, "--database-root", root, "--require-visibility", "no", "--prunepaths",
           "/proc /sys /dev /run " + std::string(db_template), "--prunefs", "", "--prunenames", ""});
  zelvo::walking::start_walk_threads();
  const zelvo::CandidateIndex index{db};
  std::size_t scanned = 0;
  const auto search = [&] {
    return ms_of([&] {
      auto r = zelvo::search_files(query, "", index);
      if (!r) {
        std::fprintf(stderr, "search failed: %s\n", r.error().c_str());
        std::exit(1);
      }
      scanned = r->scanned;
    });
  };
  const auto waiting_reads = [] {
    return ms_of([] {
      tbb::task_group reads;
      for (int i = 0; i < 64; ++i) {
        zelvo::pools::search_read_arena().enqueue(
            reads.defer([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }));
      }
      reads.wait();
    });
  };
  search();  // the index file and the candidates' folders into the cache
  std::vector<double> alone, during, waits_alone, waits_during;
  for (int i = 0; i < runs; ++i) {
    alone.push_back(search());
    waits_alone.push_back(waiting_reads());
  }

  std::atomic<bool> stop{false};
  std::atomic<int> scans{0};
  std::atomic<double> scan_ms{0};
  std::thread scanner([&] {
    while (!stop.load()) {
      const double ms = ms_of([&] { (void)zelvo::scan_directory(scan_root); });
      scan_ms.store(ms);
      scans.fetch_add(1);
    }
  });
  // Let the walk spread over its threads before the first search.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int i = 0; i < runs; ++i) {
    during.push_back(search());
    waits_during.push_back(waiting_reads());
  }
  stop.store(true);
  scanner.join();
  double load[3] = {0, 0, 0};
  ::getloadavg(load, 3);
  std::printf("query \"%s\", %zu candidates, %d runs each, %ld processors, load %.1f, thread cap %zu\n", query.c_str(),
              scanned, runs, sysconf(_SC_NPROCESSORS_ONLN), load[0],
              tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
  std::printf("scans of %s meanwhile: %d (last %.0f ms)\n", scan_root.c_str(), scans.load(), scan_ms.load());
  std::printf("search_files median: alone %.1f ms, during a scan %.1f ms, ratio %.2f\n", median(alone),
              median(during), median(during) / median(alone));
  std::printf("64 waiting reads median: alone %.1f ms, during a scan %.1f ms, ratio %.2f\n", median(waits_alone),
              median(waits_during), median(waits_during) / median(waits_alone));
  run_out({"rm", "-rf", db_template});
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "scan") return scan_mode(argc - 1, argv + 1);
  const bool cold = argc > 1 && std::string(argv[1]) == "cold";
  if (cold) {
    ++argv;
    --argc;
    if (::geteuid() != 0) {
      std::fprintf(stderr, "search_bench cold drops the page cache, which needs root\n");
      return 1;
    }
  }
  const std::string query = argc > 1 ? argv[1] : "conf";
  const char* env_home = std::getenv("HOME");
  const std::string home = cold ? std::string() : argc > 2 ? argv[2] : (env_home ? env_home : "/root");
  const int runs = cold ? (argc > 2 ? std::atoi(argv[2]) : 7) : argc > 3 ? std::atoi(argv[3]) : 10;
  const std::string root = (cold ? argc > 3 : argc > 4) ? argv[cold ? 3 : 4] : "/";

  char db_template[] = "/tmp/zelvo-search-bench-XXXXXX";
  if (!::mkdtemp(db_template)) return 1;
  const std::string db = std::string(db_template) + "/index.db";
  // Everything but the kernel's own trees; /tmp included, where a generated tree may live.
  const double index_ms = ms_of([&] {
    run_out({"updatedb", "--output", db, "--database-root", root, "--require-visibility", "no", "--prunepaths",
             "/proc /sys /dev /run " + std::string(db_template), "--prunefs", "", "--prunenames", ""});
  });
  // Every stored path contains a separator.
  const auto paths = std::strtoull(run_out({"plocate", "--database", db, "--count", "/"}).c_str(), nullptr, 10);
  std::printf("index: %llu paths under %s, built in %.0f ms; query \"%s\", %d runs, %ld processors\n", paths,
              root.c_str(), index_ms, query.c_str(), runs, sysconf(_SC_NPROCESSORS_ONLN));
  if (paths < 500000) std::printf("note: fewer than 500,000 paths; build/bench/make_tree /tmp/zelvo-bench adds them\n");

  // As the application does at start.
  zelvo::walking::start_walk_threads();
  const zelvo::CandidateIndex index{db};
  if (cold) {
    const std::vector<std::string> plocate = {"plocate", "--database", db, "--ignore-case", "--basename", "--null", "--", query};
    std::vector<double> ours, locate;
    std::printf("%-6s %12s %12s\n", "round", "ours_ms", "plocate_ms");
    for (int i = 0; i < runs; ++i) {
      // In turn, so neither always runs on the heels of the other's drop.
      double a = 0, b = 0;
      for (int k = 0; k < 2; ++k) {
        if (!drop_caches()) return 1;
        if ((k == 0) == (i % 2 == 0)) {
          a = ms_of([&] {
            if (!zelvo::search_files(query, "", index)) std::exit(1);
          });
        } else {
          b = ms_of([&] { run_out(plocate); });
        }
      }
      std::printf("%-6d %12.1f %12.1f\n", i + 1, a, b);
      ours.push_back(a);
      locate.push_back(b);
    }
    double load[3] = {0, 0, 0};
    ::getloadavg(load, 3);
    std::printf("cold first answers, medians: ours %.1f ms, plocate %.1f ms, ours - plocate %+.1f ms (load %.1f)\n",
                median(ours), median(locate), median(ours) - median(locate), load[0]);
    run_out({"rm", "-rf", db_template});
    return 0;
  }
  struct Scope {
    const char* label;
    std::string scope;  // for search_files: empty is the whole machine
    std::string walk;   // for fdfind
  } scopes[] = {{"whole machine", "", root}, {"home", home, home}};

  std::printf("%-14s %-13s %10s %10s %9s\n", "scope", "tool", "first_ms", "median_ms", "matches");
  for (const auto& s : scopes) {
    std::vector<double> ours, locate, fd;
    std::size_t hits = 0, scanned = 0, located = 0, walked = 0;
    double ours_first = 0, locate_first = 0, fd_first = 0;
    const std::vector<std::string> plocate = {"plocate", "--database", db, "--ignore-case", "--basename", "--null", "--", query};
    std::vector<std::string> fdfind = {"fdfind", "--hidden", "--no-ignore", "--ignore-case", "--fixed-strings",
                                       "--print0", "--exclude", "/proc", "--exclude", "/sys", "--exclude", "/dev",
                                       "--exclude", "/run", "--", query, s.walk};
    for (int i = 0; i < runs; ++i) {
      const double a = ms_of([&] {
        auto r = zelvo::search_files(query, s.scope, index);
        if (!r) {
          std::fprintf(stderr, "search failed: %s\n", r.error().c_str());
          std::exit(1);
        }
        hits = r->hits.size();
        scanned = r->scanned;
      });
      const double b = ms_of([&] { located = nul_count(run_out(plocate)); });
      const double c = ms_of([&] { walked = nul_count(run_out(fdfind)); });
      if (i == 0) ours_first = a, locate_first = b, fd_first = c;
      ours.push_back(a);
      locate.push_back(b);
      fd.push_back(c);
    }
    const double mo = median(ours), ml = median(locate), mf = median(fd);
    std::printf("%-14s %-13s %10.1f %10.1f %9zu  (%zu candidates kept, %zu hits)\n", s.label, "search_files", ours_first,
                mo, scanned, scanned, hits);
    std::printf("%-14s %-13s %10.1f %10.1f %9zu  (every match in the index, no scope)\n", s.label, "plocate", locate_first,
                ml, located);
    std::printf("%-14s %-13s %10.1f %10.1f %9zu\n", s.label, "fdfind", fd_first, mf, walked);
    std::printf("%-14s ours - plocate: %+.1f ms (target <= +30), ours / fdfind: %.3f (target <= 0.2)\n", s.label, mo - ml,
                mo / mf);
  }
  run_out({"rm", "-rf", db_template});
}
