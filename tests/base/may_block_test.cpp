#include <gtest/gtest.h>

#include <thread>

#include "base/child_process.hpp"
#include "base/may_block.hpp"

namespace zelvo {
namespace {

// A thread that stands for the main loop, as the automation build's shell marks its own.
template <class F>
void on_a_main_loop(F f) {
  std::thread([&] {
    forbid_blocking_on_this_thread();
    f();
  }).join();
}

TEST(MayBlockDeathTest, ABlockingCallOnTheMainLoopEndsTheProcessAndNamesItself) {
  EXPECT_DEATH(on_a_main_loop([] { (void)run_program({"true"}); }),
               "a blocking function ran on the main loop's thread: run_program");
}

TEST(MayBlock, OnlyTheMarkedThreadIsHeld) {
  // What does not wait stays allowed there: the main loop starts detached children.
  on_a_main_loop([] {
    EXPECT_TRUE(blocking_forbidden_here());
    EXPECT_TRUE(spawn_detached({"true"}));
  });
  // Every other thread, this test's own included, may block.
  EXPECT_FALSE(blocking_forbidden_here());
  auto run = run_program({"true"});
  ASSERT_TRUE(run) << run.error();
  EXPECT_TRUE(run->succeeded());
}

}  // namespace
}  // namespace zelvo
