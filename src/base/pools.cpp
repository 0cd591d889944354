#include "base/pools.hpp"

#include <algorithm>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <thread>

namespace zelvo::pools {

unsigned runtime_workers() { return std::max(2u, std::thread::hardware_concurrency()); }

// Blocking work mostly waits (on the disk, on child programs); several long scans, a search and
// the samplers can all be in flight at once without queueing behind each other.
unsigned blocking_threads() { return 64; }

int data_parallel_threads() { return std::max(1, tbb::info::default_concurrency()); }

int walk_threads() {
  static const int n = std::max(64, 2 * static_cast<int>(std::thread::hardware_concurrency()));
  return n;
}

int search_read_threads() { return walk_threads(); }

std::size_t thread_cap() {
  // The cap counts the pool's own threads plus one, the caller's place: the walks' arena keeps one
  // of its slots for the walk's caller, the reads' arena none, and the default share is the
  // processors less the caller. Their sum plus one is each arena full at the same time.
  const int walk_workers = walk_threads() - 1;
  const int read_workers = search_read_threads();
  const int default_workers = data_parallel_threads() - 1;
  return static_cast<std::size_t>(walk_workers + read_workers + default_workers + 1);
}

void set_thread_cap() {
  static tbb::global_control cap(tbb::global_control::max_allowed_parallelism, thread_cap());
}

tbb::task_arena& walk_arena() {
  set_thread_cap();
  static tbb::task_arena arena(walk_threads());
  return arena;
}

tbb::task_arena& search_read_arena() {
  set_thread_cap();
  static tbb::task_arena arena(search_read_threads(), 0);
  return arena;
}

}  // namespace zelvo::pools
