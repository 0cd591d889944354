#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/child_process.hpp"

namespace zelvo {
namespace {

// Children of this process that have ended but were never reaped.
int zombie_children() {
  int zombies = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && state == 'Z' &&
        ppid == getpid()) {
      ++zombies;
    }
  }
  return zombies;
}

TEST(RunProgram, CapturesOutputAndStatusWithoutAShell) {
  auto run = run_program({"printf", "%s|%s", "a b", "$HOME;`x`"});
  ASSERT_TRUE(run) << run.error();
  EXPECT_TRUE(run->succeeded());
  EXPECT_EQ(run->out, "a b|$HOME;`x`");  // arguments reach the child untouched

  auto failing = run_program({"sh", "-c", "echo oops >&2; exit 3"}, {.capture_stderr = true});
  ASSERT_TRUE(failing);
  EXPECT_EQ(failing->exit_code, 3);
  EXPECT_EQ(failing->err, "oops\n");
  EXPECT_FALSE(failing->succeeded());
}

TEST(RunProgram, LargeOutputOnBothStreamsDoesNotDeadlock) {
  auto run = run_program({"sh", "-c", "head -c 1000000 /dev/zero; head -c 1000000 /dev/zero >&2"},
                         {.capture_stderr = true});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->out.size(), 1000000u);
  EXPECT_EQ(run->err.size(), 1000000u);
}

TEST(RunProgram, DeadlineKillsAndReaps) {
  auto start = std::chrono::steady_clock::now();
  auto run = run_program({"sleep", "30"}, {.timeout = std::chrono::milliseconds(200)});
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->timed_out);
  EXPECT_EQ(run->term_signal, SIGKILL);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(zombie_children(), 0);
}

TEST(RunProgram, DeadlineHoldsAfterTheChildClosesItsOutput) {
  // The sleep is the child itself (exec), so the kill at the deadline ends it and leaves nothing.
  auto run = run_program({"sh", "-c", "exec >/dev/null 2>&1; exec sleep 30"},
                         {.timeout = std::chrono::milliseconds(200)});
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->timed_out);
  EXPECT_EQ(run->term_signal, SIGKILL);
}

TEST(RunProgram, OutputHandedOverUntilTheReaderHasEnough) {
  std::string seen;
  RunOptions options;
  options.on_output = [&](std::string_view piece) {
    seen.append(piece);
    return seen.size() < 100000;
  };
  auto start = std::chrono::steady_clock::now();
  auto run = run_program({"yes", "line"}, options);  // never ends by itself
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->stopped);
  EXPECT_FALSE(run->timed_out);
  EXPECT_NE(run->term_signal, 0) << "ended by the kill, or by the pipe closed just before it";
  EXPECT_TRUE(run->out.empty()) << "what the reader took is not kept twice";
  EXPECT_GE(seen.size(), 100000u);
  EXPECT_EQ(seen.substr(0, 10), "line\nline\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(zombie_children(), 0);

  // A reader that never says stop sees everything, and the status is the child's own.
  seen.clear();
  options.on_output = [&](std::string_view piece) {
    seen.append(piece);
    return true;
  };
  auto whole = run_program({"printf", "a\\0b"}, options);
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->succeeded());
  EXPECT_FALSE(whole->stopped);
  EXPECT_EQ(seen, std::string("a\0b", 3));
}

TEST(RunProgram, MissingProgramGivesTheSystemText) {
  auto run = run_program({"zelvo-no-such-program"});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), "No such file or directory (os error 2)");
  auto detached = spawn_detached({"zelvo-no-such-program"});
  ASSERT_FALSE(detached);
  EXPECT_EQ(detached.error(), "No such file or directory (os error 2)");
}

TEST(SpawnDetached, ManyChildrenLeaveNoZombies) {
  std::vector<pid_t> pids;
  for (int i = 0; i < 40; ++i) {
    auto pid = spawn_detached({"true"});
    ASSERT_TRUE(pid);
    pids.push_back(*pid);
  }
  // Reaped means gone from the process table: not even a zombie answers kill(pid, 0).
  auto reaped = [&] {
    for (pid_t p : pids) {
      if (::kill(p, 0) == 0 || errno != ESRCH) return false;
    }
    return true;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!reaped() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(reaped());
  EXPECT_EQ(zombie_children(), 0);
}

TEST(SpawnDetached, DoesNotStealOtherWaitersChildren) {
  // A child this test waits for itself must still be waitable while detached ones are reaped.
  pid_t own = fork();
  if (own == 0) _exit(7);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(spawn_detached({"true"}));
  int status = 0;
  ASSERT_EQ(waitpid(own, &status, 0), own);
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
}  // namespace zelvo
