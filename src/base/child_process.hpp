#pragma once
// The one way this program starts other programs: posix_spawn with a fixed argument vector (never
// a shell), close-on-exec pipes, EINTR-safe waits and a deadline. Children that nobody waits for
// are reaped by their own waiter, so none is left a zombie; SIGCHLD is never ignored and
// waitpid(-1) never called, so other waiters in the process keep working. The deadline holds even
// for a child that closes its output and keeps running.
//
// A waited-for child leads a process group of its own, and the run ends with the child: once it
// has exited, whatever it started and left in its group is killed and its answer is what was read
// plus what its pipes still hold, even where a grandchild kept them open. The group is killed on
// every way out (exit, deadline, stop, failure, exception). A grandchild that left the group (a
// new session, say) is beyond reach: it is no longer waited for, and it is not ended.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace zelvo {

// Of a child's standard error only the end is kept, where programs say what finally went wrong;
// a child that writes without end cannot make this process hold it all.
inline constexpr std::size_t kStderrTail = 16 * 1024;
// The longest piece of a child's output an error text quotes.
inline constexpr std::size_t kErrorExcerptBytes = 400;

struct RunOptions {
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
  bool capture_stderr = false;  // otherwise the child's standard error is discarded
  // When set, standard output goes here piece by piece instead of into `out`. Returning false
  // stops the reading: the child is killed and reaped, and what it printed before counts.
  std::function<bool(std::string_view)> on_output = {};
  // "NAME=value" entries that stand in the child's environment in place of this process's entries
  // of the same names; the rest of the environment is passed on as it is.
  std::vector<std::string> environment = {};
};

struct ProgramRun {
  int exit_code = -1;    // -1 when ended by a signal
  int term_signal = 0;   // the signal that ended it, else 0
  bool timed_out = false;  // the deadline passed and the child was killed
  std::string out;
  std::string err;       // the last kStderrTail bytes of standard error, when captured
  bool err_cut = false;  // standard error was longer: its start was dropped
  bool stopped = false;  // on_output asked to stop and the child was killed
  bool succeeded() const { return !timed_out && term_signal == 0 && exit_code == 0; }
};

// Text from a child's output fit to quote in an error: valid UTF-8 of at most kErrorExcerptBytes
// bytes plus "…" when it was cut. Any thread; pure.
std::string error_excerpt(std::string_view text);

// The line of a run's standard error that says why it failed: its first whole line, past the
// broken one where the start was dropped; as an excerpt.
std::string stderr_reason(const ProgramRun& run);

// Runs argv[0] (looked up on PATH) with standard input from /dev/null and waits for it.
// The error is the system's text when the program cannot be started. Blocks until the child ends
// or the deadline passes: the blocking pool or a thread of its own, never the main loop.
Result<ProgramRun> run_program(const std::vector<std::string>& argv, const RunOptions& options = {});

// Starts argv[0] (looked up on PATH) with this process's standard streams and does not wait;
// one background waiter reaps it by its pid. The error is the system's text when it cannot be started.
// Any thread, the main loop included; it does not block.
Result<pid_t> spawn_detached(const std::vector<std::string>& argv);

}  // namespace zelvo
