#include <gtest/gtest.h>
#include <linux/sched.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "base/child_process.hpp"
#include "support/child_output.hpp"
#include "support/process_ended.hpp"
#include "support/temp_dir.hpp"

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

// The pid a stand-in script printed on its first line (its background job's), or -1.
pid_t first_line_pid(const std::string& out) {
  try {
    return static_cast<pid_t>(std::stol(out.substr(0, out.find('\n'))));
  } catch (...) {
    return -1;
  }
}

// Ends a process the test started that the runner was not meant to end.
void end_process(pid_t pid) {
  if (pid > 0) ::kill(pid, SIGKILL);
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
  EXPECT_TRUE(run->succeeded());
  EXPECT_EQ(run->out.size(), 1000000u);
  // Standard error was read to its end too; only its tail is kept.
  EXPECT_EQ(run->err.size(), kStderrTail);
  EXPECT_TRUE(run->err_cut);
}

TEST(RunProgram, OnlyTheTailOfStandardErrorIsKept) {
  struct Case {
    std::size_t filler;  // bytes written before the last line
    bool cut;
  } cases[] = {{0, false}, {kStderrTail - 8, false}, {kStderrTail - 7, true}, {4 * kStderrTail, true},
               {64 * 1024 * 1024, true}};
  for (const auto& c : cases) {
    const std::string script = "head -c " + std::to_string(c.filler) + " /dev/zero | tr '\\0' x >&2; "
                               "printf 'the end\\n' >&2; exit 1";
    auto run = run_program({"sh", "-c", script}, {.capture_stderr = true});
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->exit_code, 1) << c.filler;
    EXPECT_EQ(run->err_cut, c.cut) << c.filler;
    EXPECT_EQ(run->err.size(), std::min(c.filler + 8, kStderrTail)) << c.filler;
    EXPECT_TRUE(run->err.ends_with(c.filler ? "xthe end\n" : "the end\n")) << c.filler;
  }
}

TEST(RunProgram, ReasonsFromStandardErrorAreShortWholeLines) {
  const std::string e_acute = "\xC3\xA9";
  std::string acutes;
  for (int i = 0; i < 300; ++i) acutes += e_acute;
  struct Case {
    std::string err;
    bool cut;
    std::string reason;
  } cases[] = {
      {"plocate: no such index\nmore\n", false, "plocate: no such index"},
      {"", false, ""},
      {"\nsecond\n", false, ""},
      // The start was dropped: the first line is only the end of one, so the next whole line says why.
      {"xxxx\nplocate: the reason\n", true, "plocate: the reason"},
      {"xxxx without a line end", true, "xxxx without a line end"},
      {std::string(5000, 'e'), false, std::string(kErrorExcerptBytes, 'e') + "\xE2\x80\xA6"},
      // Cut before a character that would not fit whole.
      {"a" + acutes, false, "a" + acutes.substr(0, 2 * 199) + "\xE2\x80\xA6"},
      {"bad \xFF\xFE bytes\n", false, "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes"},
  };
  for (const auto& c : cases) {
    ProgramRun run;
    run.err = c.err;
    run.err_cut = c.cut;
    EXPECT_EQ(stderr_reason(run), c.reason) << c.err.substr(0, 40);
  }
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

// A child that exits while something it started holds its pipes: the run ends with the child,
// its answer and status are its own, and what it left in its group is ended. Without that the
// run lasted until the deadline and came back as timed out, and the grandchild lived on.
TEST(RunProgram, EndsWithTheChildWhateverHoldsItsPipes) {
  struct Case {
    const char* holds;
    std::string script;  // prints the grandchild's pid on its first line
    bool capture_stderr;
    int status;
    std::string err;
  } cases[] = {
      {"standard output", "sleep 1000 & echo $!; echo answer", false, 0, ""},
      {"standard output, failing", "sleep 1000 & echo $!; echo answer; exit 3", false, 3, ""},
      {"standard error", "echo why >&2; sleep 1000 >/dev/null & echo $!; echo answer", true, 0, "why\n"},
      {"both", "sleep 1000 & echo $!; echo answer; echo why >&2", true, 0, "why\n"},
      {"both, two of them", "sleep 1000 & echo $!; sleep 1000 & echo $!; echo answer", true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holds);
    auto run = run_program({"sh", "-c", c.script},
                           {.timeout = std::chrono::seconds(20), .capture_stderr = c.capture_stderr});
    ASSERT_TRUE(run) << run.error();
    std::vector<pid_t> grandchildren;
    std::string pids;
    for (std::size_t at = 0, end; (end = run->out.find('\n', at)) != std::string::npos; at = end + 1) {
      const pid_t pid = first_line_pid(run->out.substr(at));
      if (pid <= 0) break;
      grandchildren.push_back(pid);
      pids += std::to_string(pid) + "\n";
    }
    EXPECT_FALSE(run->timed_out);
    EXPECT_EQ(run->exit_code, c.status);
    EXPECT_EQ(run->term_signal, 0);
    EXPECT_EQ(run->out, pids + "answer\n");
    EXPECT_EQ(run->err, c.err);
    EXPECT_FALSE(grandchildren.empty());
    for (pid_t g : grandchildren) {
      EXPECT_TRUE(testing::process_ended(g)) << g;
      end_process(g);
    }
  }
  EXPECT_EQ(zombie_children(), 0);
}

// What the child wrote and the reader had not yet taken when it exited is still part of its
// answer, though a grandchild holds the pipe open.
TEST(RunProgram, WhatTheChildLeftInItsPipeIsRead) {
  std::string seen;
  RunOptions options;
  options.timeout = std::chrono::seconds(20);
  options.on_output = [&](std::string_view piece) {
    // A slow reader: the child has written the rest and exited before the next piece is read.
    if (seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    seen.append(piece);
    return true;
  };
  auto run = run_program({"sh", "-c", "sleep 1000 & echo $!; sleep 0.1; head -c 50000 /dev/zero | tr '\\0' x"}, options);
  ASSERT_TRUE(run) << run.error();
  const pid_t grandchild = first_line_pid(seen);
  EXPECT_TRUE(run->succeeded());
  EXPECT_FALSE(run->stopped);
  EXPECT_EQ(seen, std::to_string(grandchild) + "\n" + std::string(50000, 'x'));
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(testing::process_ended(grandchild));
  end_process(grandchild);
}

// The deadline, a reader that stops and a reader that throws end the child's whole group too.
TEST(RunProgram, TheChildsGroupEndsOnEveryWayOut) {
  struct Case {
    const char* way;
    std::string script;
    std::chrono::milliseconds timeout;
    bool stop, fail;
  } cases[] = {
      {"deadline", "sleep 1000 & echo $!; exec sleep 1000", std::chrono::milliseconds(300), false, false},
      {"deadline, output closed", "sleep 1000 & echo $!; exec >/dev/null; exec sleep 1000",
       std::chrono::milliseconds(300), false, false},
      {"stop", "sleep 1000 & echo $!; exec yes", std::chrono::seconds(20), true, false},
      {"exception", "sleep 1000 & echo $!; exec yes", std::chrono::seconds(20), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    std::string seen;
    RunOptions options;
    options.timeout = c.timeout;
    options.on_output = [&](std::string_view piece) {
      seen.append(piece);
      const bool have_pid = seen.find('\n') != std::string::npos;
      if (have_pid && c.fail) throw std::runtime_error("reader failed");
      return !(have_pid && c.stop);
    };
    bool threw = false;
    std::optional<ProgramRun> run;
    try {
      auto r = run_program({"sh", "-c", c.script}, options);
      ASSERT_TRUE(r) << r.error();
      run = *r;
    } catch (const std::runtime_error&) {
      threw = true;
    }
    EXPECT_EQ(threw, c.fail);
    if (run) {
      EXPECT_EQ(run->timed_out, !c.stop);
      EXPECT_EQ(run->stopped, c.stop);
    }
    const pid_t grandchild = first_line_pid(seen);
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(testing::process_ended(grandchild));
    end_process(grandchild);
    EXPECT_EQ(zombie_children(), 0);
  }
}

// A grandchild that made a session of its own left the child's group: the run still ends with the
// child, but that grandchild is beyond the runner's reach and lives on. The test ends it itself.
TEST(RunProgram, AGrandchildThatLeftTheGroupIsBeyondReach) {
  auto run = run_program({"sh", "-c", "setsid sleep 1000 & echo $!; echo answer"}, {.timeout = std::chrono::seconds(20)});
  ASSERT_TRUE(run) << run.error();
  const pid_t detached = first_line_pid(run->out);
  ASSERT_GT(detached, 0);
  EXPECT_FALSE(run->timed_out);
  EXPECT_TRUE(run->succeeded());
  EXPECT_EQ(run->out, std::to_string(detached) + "\nanswer\n");
  EXPECT_EQ(::kill(detached, 0), 0) << "still running";
  end_process(detached);
  EXPECT_TRUE(testing::process_ended(detached));
}

TEST(RunProgram, EnvironmentEntriesStandInForThisProcesss) {
  testing::ScopedEnv replaced("ZELVO_TEST_REPLACED", "outer");
  testing::ScopedEnv kept("ZELVO_TEST_KEPT", "kept");
  testing::ScopedEnv added("ZELVO_TEST_ADDED", nullptr);
  const std::vector<std::string> script{"sh", "-c",
                                        "printf '%s|%s|%s' \"$ZELVO_TEST_REPLACED\" \"$ZELVO_TEST_KEPT\" "
                                        "\"${ZELVO_TEST_ADDED-unset}\"; env | grep -c '^ZELVO_TEST_REPLACED='"};
  auto run = run_program(script, {.environment = {"ZELVO_TEST_REPLACED=inner", "ZELVO_TEST_ADDED=new"}});
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->out, "inner|kept|new1\n") << "each name once";
  auto plain = run_program(script);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->out, "outer|kept|unset1\n");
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

// A process with the pid `pid` in this process's pid namespace, made as a child of this process;
// -1 when the system refuses (the pid is taken, or no right to choose it). It waits to be ended.
pid_t child_with_pid(pid_t pid) {
  clone_args args{};
  args.exit_signal = SIGCHLD;
  args.set_tid = reinterpret_cast<std::uintptr_t>(&pid);
  args.set_tid_size = 1;
  const long got = ::syscall(SYS_clone3, &args, sizeof args);
  if (got == 0) {
    for (;;) ::pause();
  }
  return static_cast<pid_t>(got);
}

// Someone else in the process reaps the runner's child (a library's own child watch, say) and its
// pid is taken at once by a process that is not the runner's to end. The runner must not signal
// that pid on its way out. It happens in a pid namespace of the test's own, where the pid can be
// handed to the newcomer on purpose: the namespace's first process makes the newcomer when asked,
// and its second runs the program.
TEST(RunProgram, AChildReapedElsewhereIsNeverSignalled) {
  testing::TempDir t;
  const std::string go = t / "go";
  const auto run = testing::run_child([&] {
    // Root needs only the pid namespace; anyone else first takes a user namespace of their own.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(uid == 0 ? CLONE_NEWPID : CLONE_NEWUSER | CLONE_NEWPID) != 0) {
      std::printf("skip: no pid namespace of our own (%s)\n", std::strerror(errno));
      std::fflush(stdout);
      std::_Exit(0);
    }
    if (uid != 0) {
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    int ask[2], told[2];
    if (::pipe(ask) != 0 || ::pipe(told) != 0) std::_Exit(5);
    const pid_t first = ::fork();
    if (first != 0) {
      int status = 0;
      ::waitpid(first, &status, 0);
      std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 6);
    }
    // The namespace's first process.
    const pid_t runner = ::fork();
    if (runner == 0) {
      auto ran = run_program({"sh", "-c", "echo $$; while [ ! -e \"$0\" ]; do sleep 0.01; done", go},
                             {.timeout = std::chrono::seconds(20), .on_output = [&, said = std::string()](std::string_view bytes) mutable {
                                said.append(bytes);
                                if (said.find('\n') == std::string::npos) return true;
                                const pid_t child = first_line_pid(said);
                                std::ofstream(go.c_str()) << "";
                                int status = 0;
                                ::waitpid(child, &status, 0);  // reaped here, not by the runner
                                // Its pid goes to another process at once.
                                if (::write(ask[1], &child, sizeof child) != sizeof child) std::_Exit(5);
                                pid_t made = -1;
                                if (::read(told[0], &made, sizeof made) != sizeof made) std::_Exit(5);
                                std::printf("pid taken again: %s\n", made == child ? "yes" : "no");
                                return true;
                              }});
      std::printf("run: %s\n", ran ? (ran->timed_out ? "timed out" : "ended") : ran.error().c_str());
      std::fflush(stdout);
      std::_Exit(0);
    }
    pid_t wanted = -1;
    pid_t newcomer = -1;
    if (::read(ask[0], &wanted, sizeof wanted) == sizeof wanted) newcomer = child_with_pid(wanted);
    if (::write(told[1], &newcomer, sizeof newcomer) != sizeof newcomer) std::_Exit(5);
    int status = 0;
    ::waitpid(runner, &status, 0);
    if (newcomer > 0) {
      // Still waiting unless the runner signalled it; a signal sent takes a moment to end it.
      bool alive = true;
      for (int i = 0; i < 100 && alive; ++i) {
        alive = ::waitpid(newcomer, &status, WNOHANG) == 0;
        if (alive) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::printf("newcomer: %s\n", alive ? "alive" : WIFSIGNALED(status) ? "killed" : "ended");
      ::kill(newcomer, SIGKILL);
      ::waitpid(newcomer, &status, 0);
    }
    std::fflush(stdout);
    std::_Exit(0);
  });
  if (run.out.starts_with("skip: ")) GTEST_SKIP() << run.out.substr(6);
  EXPECT_EQ(run.out, "pid taken again: yes\nrun: ended\nnewcomer: alive\n");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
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
