#pragma once
// A forked child whose standard output the test reads whole, then waits for.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace zelvo::testing {

struct ChildRun {
  std::string out;
  int status = 0;
};

// `child` runs in the child with its standard output on the pipe; it ends by exec or _Exit (the
// child ends with status 4 should it return).
inline ChildRun run_child(const std::function<void()>& child) {
  int out[2];
  if (::pipe(out) != 0) return {"pipe failed", -1};
  const pid_t pid = ::fork();
  if (pid < 0) return {"fork failed", -1};
  if (pid == 0) {
    ::dup2(out[1], 1);
    child();
    std::_Exit(4);
  }
  ::close(out[1]);
  ChildRun run;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  ::waitpid(pid, &run.status, 0);
  return run;
}

}  // namespace zelvo::testing
