/*
 * Checks that a Guarded value whose callback throws stays poisoned, so every later with call
 * returns nullopt, and that a fresh SharedState has an empty, idle energy cache.
 */
#include <gtest/gtest.h>

#include <thread>

#include "commands/shared_state.hpp"

namespace zelvo {
namespace {

TEST(Guarded, AFailureWhileHeldPoisonsForEveryLaterCaller) {
  Guarded<int> g(1);
  EXPECT_EQ(g.with([](int& v) { return ++v; }), 2);
  EXPECT_THROW(g.with([](int& v) -> int {
    v = 99;  // half-done update
    throw std::runtime_error("boom");
  }), std::runtime_error);
  EXPECT_TRUE(g.poisoned());
  EXPECT_EQ(g.with([](int& v) { return v; }), std::nullopt);
  // A second thread sees the same poison, so the poison is not kept per thread.
  std::thread([&] { EXPECT_EQ(g.with([](int& v) { return v; }), std::nullopt); }).join();
}

TEST(SharedState, StartsWithAnEmptyIdleEnergyCache) {
  SharedState s;
  auto idle = s.cache.with([](EnergyCache& c) { return c.rows.empty() && !c.at && !c.busy; });
  EXPECT_EQ(idle, true);
  EXPECT_FALSE(s.sampler.poisoned());
}

}  // namespace
}  // namespace zelvo
