#include "base/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "base/fd.hpp"
#include "base/may_block.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"

extern char** environ;

namespace zelvo {
namespace {

struct Pipe {
  UniqueFd read, write;
};

int make_pipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  p.read.reset(fds[0]);
  p.write.reset(fds[1]);
  return 0;
}

std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Spawn attributes shared by both entries: the child starts with an empty signal mask and the
// default actions for signals that this process may have changed.
class SpawnSetup {
 public:
  // `own_group`: the child leads a new process group, so it and whatever it starts can be ended
  // together.
  explicit SpawnSetup(bool own_group = false) {
    posix_spawnattr_init(&attr_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (own_group) {
      posix_spawnattr_setpgroup(&attr_, 0);
      flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr_, flags);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  posix_spawn_file_actions_t* actions() { return &actions_; }

  // `env` is the child's whole environment, or null for this process's own.
  int spawn(const std::vector<std::string>& argv, pid_t& pid, const std::vector<std::string>* env = nullptr) {
    if (argv.empty()) return EINVAL;
    auto args = c_argv(argv);
    std::vector<char*> envp;
    if (env) envp = c_argv(*env);
    return posix_spawnp(&pid, args[0], &actions_, &attr_, args.data(), env ? envp.data() : environ);
  }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

// One waiter for every child nobody else waits for: each is reaped by its own pid as soon as it
// ends, and no thread is created per child (creating one could fail after the child started).
class Reaper {
 public:
  static Reaper& get() {
    static Reaper* reaper = new Reaper();  // lives as long as the process
    return *reaper;
  }

  void adopt(pid_t pid) {
    std::lock_guard lock(m_);
    pids_.push_back(pid);
    cv_.notify_one();
  }

 private:
  Reaper() { std::thread([this] { loop(); }).detach(); }

  void loop() {
    std::unique_lock lock(m_);
    for (;;) {
      cv_.wait(lock, [&] { return !pids_.empty(); });
      std::erase_if(pids_, [](pid_t pid) {
        int status;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
      });
      if (!pids_.empty()) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lock.lock();
      }
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::vector<pid_t> pids_;
};

// Appends to standard error's tail: what is past kStderrTail is dropped from the front.
void keep_tail(ProgramRun& run, std::string_view bytes) {
  if (bytes.size() >= kStderrTail) {
    run.err_cut = run.err_cut || !run.err.empty() || bytes.size() > kStderrTail;
    run.err.assign(bytes.substr(bytes.size() - kStderrTail));
    return;
  }
  if (run.err.size() + bytes.size() > kStderrTail) {
    run.err.erase(0, run.err.size() + bytes.size() - kStderrTail);
    run.err_cut = true;
  }
  run.err.append(bytes);
}

void fill_status(ProgramRun& run, int status) {
  if (WIFEXITED(status)) {
    run.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.term_signal = WTERMSIG(status);
  }
}

// Standard input from /dev/null; standard error to `err_fd`, or to /dev/null when it is -1.
void redirect_streams(SpawnSetup& setup, int out_fd, int err_fd) {
  posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(setup.actions(), out_fd, STDOUT_FILENO);
  if (err_fd >= 0) {
    posix_spawn_file_actions_adddup2(setup.actions(), err_fd, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(setup.actions(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
}

// This process's environment with `overrides` ("NAME=value") put in place of the entries of the
// same names.
std::vector<std::string> environment_with(const std::vector<std::string>& overrides) {
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& o : overrides) replaced = replaced || name_of(o) == name_of(entry);
    if (!replaced) out.emplace_back(entry);
  }
  out.insert(out.end(), overrides.begin(), overrides.end());
  return out;
}

// A started child and the process group it leads. Whatever way the run leaves (the child's own
// exit, the deadline, a stop, a failure, an exception from the reader), the group is killed and
// the child reaped: nothing it started is left running on its account, unless that left the group.
class ChildGroup {
 public:
  explicit ChildGroup(pid_t pid) : pid_(pid) {}
  ChildGroup(const ChildGroup&) = delete;
  ChildGroup& operator=(const ChildGroup&) = delete;
  ~ChildGroup() {
    if (!reaped_) end();
  }

  // Whether the child itself has exited. It stays a zombie, unreaped, so its pid (the group's
  // id) cannot be taken by another process before the group is killed.
  bool exited() {
    siginfo_t info{};
    for (;;) {
      if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) return info.si_pid == pid_;
      if (errno != EINTR) break;
    }
    // Not ours to wait for any more (someone reaped it): its pid may name another process by now.
    gone_ = true;
    return true;
  }

  // Kills the group, and the child itself should it have left it, then reaps the child: its
  // status, none when it could not be had.
  std::optional<int> end() {
    reaped_ = true;
    if (gone_) return std::nullopt;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    for (;;) {
      pid_t r = ::waitpid(pid_, &status, 0);
      if (r == pid_) return status;
      if (r < 0 && errno != EINTR) return std::nullopt;
    }
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
  bool gone_ = false;
};

// The child's output pipes, read as they become ready: standard output into the run's text or
// piece by piece to the caller's reader, standard error into its kept tail. A stream is closed at
// its end or a read failure; once the reader asks to stop, the run says so and nothing more is read.
class OutputPipes {
 public:
  OutputPipes(UniqueFd out, UniqueFd err, ProgramRun& run, const RunOptions& options)
      : streams_{std::move(out), std::move(err)}, run_(run), options_(options) {}

  bool open() const { return streams_[0].get() >= 0 || streams_[1].get() >= 0; }

  // Closing lets a child blocked on a full pipe see the end at once.
  void close() {
    for (auto& s : streams_) s.reset();
  }

  // Reads what is ready on the open streams, waiting at most `wait`; false when they cannot be
  // watched. `any` tells whether anything was ready.
  bool read_ready(std::chrono::milliseconds wait, bool& any) {
    pollfd fds[2];
    int which[2];
    nfds_t n = 0;
    for (int i = 0; i < 2; ++i) {
      if (streams_[i].get() >= 0) {
        fds[n] = {streams_[i].get(), POLLIN, 0};
        which[n++] = i;
      }
    }
    any = false;
    const int ready = ::poll(n ? fds : nullptr, n, static_cast<int>(wait.count()));
    if (ready < 0) return errno == EINTR;
    for (nfds_t i = 0; i < n && !run_.stopped; ++i) {
      if (!fds[i].revents) continue;
      any = true;
      take(which[i]);
    }
    return true;
  }

 private:
  void take(int stream) {
    const ssize_t got = ::read(streams_[stream].get(), buf_, sizeof buf_);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got <= 0) {
      streams_[stream].reset();
      return;
    }
    const std::string_view bytes(buf_, static_cast<size_t>(got));
    if (stream == 1) {
      keep_tail(run_, bytes);
    } else if (options_.on_output) {
      run_.stopped = !options_.on_output(bytes);
    } else {
      run_.out.append(bytes);
    }
  }

  UniqueFd streams_[2];  // standard output, standard error
  ProgramRun& run_;
  const RunOptions& options_;
  char buf_[65536];
};

// How long the reading waits before it looks whether the child has exited: short at first, so a
// child whose output has ended is reaped at once, then longer while it works without a word.
constexpr std::chrono::milliseconds kFirstLook{1};
constexpr std::chrono::milliseconds kLongestLook{16};

}  // namespace

Result<ProgramRun> run_program(const std::vector<std::string>& argv, const RunOptions& options) {
  ZELVO_MAY_BLOCK();
  Pipe out, err;
  if (int e = make_pipe(out)) return Error{os_error_text(e)};
  if (options.capture_stderr) {
    if (int e = make_pipe(err)) return Error{os_error_text(e)};
  }

  SpawnSetup setup(true);
  redirect_streams(setup, out.write.get(), options.capture_stderr ? err.write.get() : -1);
  std::vector<std::string> env;
  if (!options.environment.empty()) env = environment_with(options.environment);

  pid_t pid = -1;
  if (int e = setup.spawn(argv, pid, options.environment.empty() ? nullptr : &env)) return Error{os_error_text(e)};
  out.write.reset();
  err.write.reset();
  ChildGroup child(pid);

  ProgramRun run;
  OutputPipes pipes(std::move(out.read), std::move(err.read), run, options);
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  bool exited = false;
  auto look = kFirstLook;
  while (!run.stopped) {
    // The run ends with the child, whatever else still holds its pipes.
    if (child.exited()) {
      exited = true;
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timed_out = true;
      break;
    }
    bool any = false;
    if (!pipes.read_ready(std::min(left, look), any)) {
      run.timed_out = true;  // cannot watch the child any more: end it rather than hang
      break;
    }
    look = any ? kFirstLook : std::min(look * 2, kLongestLook);
  }
  if (run.stopped) pipes.close();
  // The group goes before the pipes are drained, so what is left of the output is only what is
  // buffered already: nothing of the group adds to it, and a writer outside the group is cut off
  // at the deadline.
  const std::optional<int> status = child.end();
  if (exited) {
    for (bool any = true; any && pipes.open() && !run.stopped && std::chrono::steady_clock::now() < deadline;) {
      if (!pipes.read_ready(std::chrono::milliseconds(0), any)) break;
    }
  }
  if (status) fill_status(run, *status);
  return run;
}

std::string error_excerpt(std::string_view text) {
  if (text.size() <= kErrorExcerptBytes) return lossy_utf8(text);
  std::size_t end = kErrorExcerptBytes;
  // Not inside a character: back to the start of the one that would not fit (a character has at
  // most three bytes after its first).
  for (int k = 0; k < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++k) --end;
  return lossy_utf8(text.substr(0, end)) + "\xE2\x80\xA6";
}

std::string stderr_reason(const ProgramRun& run) {
  std::string_view err = run.err;
  if (run.err_cut) {
    const auto broken = err.find('\n');
    if (broken != std::string_view::npos) err.remove_prefix(broken + 1);
  }
  return error_excerpt(err.substr(0, err.find('\n')));
}

Result<pid_t> spawn_detached(const std::vector<std::string>& argv) {
  Reaper& reaper = Reaper::get();  // before the child exists, so a failure here leaves none
  SpawnSetup setup;
  pid_t pid = -1;
  if (int e = setup.spawn(argv, pid)) return Error{os_error_text(e)};
  reaper.adopt(pid);
  return pid;
}

}  // namespace zelvo
