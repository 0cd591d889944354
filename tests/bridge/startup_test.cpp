/*
 * Checks that build_on_startup_thread runs the given work on a thread named "app-context" with at
 * least 8 MiB of stack and joins it before returning. It also checks that a throw in that work, or
 * a call to fail_to_run, ends the process with code 101 and a one-line message on standard error.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

#include "bridge/startup.hpp"

namespace zelvo {
namespace {

TEST(StartupThread, RunsTheBuildOnALargeNamedStackAndJoins) {
  size_t stack = 0;
  char name[32] = {};
  // stack and name are read only after the call returns, so the captures by reference rely on the
  // thread having been joined.
  build_on_startup_thread([&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
  });
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_STREQ(name, "app-context");
}

TEST(StartupThreadDeathTest, AFailedBuildEndsTheProcessWith101) {
  // EXPECT_EXIT runs this in a child process, and the anchored pattern requires standard error to
  // be exactly this one line.
  EXPECT_EXIT(build_on_startup_thread([] { throw std::runtime_error("no page files"); }),
              ::testing::ExitedWithCode(101),
              "^generated application context failed during its creation: no page files\n$");
  EXPECT_EXIT(fail_to_run("the window could not be created"), ::testing::ExitedWithCode(101),
              "^error while running the application: the window could not be created\n$");
}

}  // namespace
}  // namespace zelvo
