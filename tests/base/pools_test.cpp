// The pools sized together: while a scan holds every thread of the walks' arena, a search's reads
// still get all of theirs at once.
#include "base/pools.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <tbb/global_control.h>

namespace zelvo {
namespace {

struct Hold {
  std::mutex m;
  std::condition_variable cv;
  int walking = 0, reading = 0, ended = 0;
  bool open = false;

  // Counts itself in and stays until the test opens; only then can a thread be taken twice.
  void enter(int Hold::*count) {
    std::unique_lock lock(m);
    ++(this->*count);
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
    ++ended;
    cv.notify_all();
  }
  bool wait_for(int Hold::*count, int n) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return this->*count >= n; });
  }
};

TEST(Pools, EveryArenaGetsAllItsThreadsWhileTheOthersAreFull) {
  pools::set_thread_cap();
  EXPECT_EQ(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism), pools::thread_cap());

  auto hold = std::make_shared<Hold>();
  // A walk's caller takes the slot its arena keeps; the pool's threads fill the rest.
  const int walkers = pools::walk_threads() - 1;
  const int readers = pools::search_read_threads();
  for (int i = 0; i < walkers; ++i) pools::walk_arena().enqueue([hold] { hold->enter(&Hold::walking); });
  const bool walks_full = hold->wait_for(&Hold::walking, walkers);
  for (int i = 0; i < readers; ++i) pools::search_read_arena().enqueue([hold] { hold->enter(&Hold::reading); });
  const bool reads_full = hold->wait_for(&Hold::reading, readers);
  int walking = 0, reading = 0;
  {
    std::unique_lock lock(hold->m);
    walking = hold->walking;
    reading = hold->reading;
    hold->open = true;
    hold->cv.notify_all();
    hold->cv.wait_for(lock, std::chrono::seconds(60), [&] { return hold->ended == walkers + readers; });
  }
  EXPECT_TRUE(walks_full) << walking << " of " << walkers << " walk threads";
  EXPECT_TRUE(reads_full) << reading << " of " << readers << " read threads while the walks' were all busy";
}

}  // namespace
}  // namespace zelvo
