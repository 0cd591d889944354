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
#include <thread>

#include "base/fd.hpp"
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
  SpawnSetup() {
    posix_spawnattr_init(&attr_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  posix_spawn_file_actions_t* actions() { return &actions_; }

  int spawn(const std::vector<std::string>& argv, pid_t& pid) {
    if (argv.empty()) return EINVAL;
    auto args = c_argv(argv);
    return posix_spawnp(&pid, args[0], &actions_, &attr_, args.data(), environ);
  }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

int wait_for(pid_t pid, int& status) {
  for (;;) {
    pid_t r = ::waitpid(pid, &status, 0);
    if (r == pid) return 0;
    if (r < 0 && errno != EINTR) return errno;
  }
}

// Waits for the child until the deadline; a child that closed its output but keeps running is
// still bound by it. 0 when reaped, else an errno or ETIMEDOUT.
int wait_until(pid_t pid, int& status, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return 0;
    if (r < 0 && errno != EINTR) return errno;
    if (std::chrono::steady_clock::now() >= deadline) return ETIMEDOUT;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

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

// Waits for the child until the deadline, unless the run was stopped or timed out already; a child
// still running then is killed. Either way it is reaped.
void end_child(ProgramRun& run, pid_t pid, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  if (!run.stopped && !run.timed_out && wait_until(pid, status, deadline) == 0) {
    fill_status(run, status);
    return;
  }
  if (!run.stopped) run.timed_out = true;
  ::kill(pid, SIGKILL);
  if (wait_for(pid, status) == 0) fill_status(run, status);
}

}  // namespace

Result<ProgramRun> run_program(const std::vector<std::string>& argv, const RunOptions& options) {
  Pipe out, err;
  if (int e = make_pipe(out)) return Error{os_error_text(e)};
  if (options.capture_stderr) {
    if (int e = make_pipe(err)) return Error{os_error_text(e)};
  }

  SpawnSetup setup;
  redirect_streams(setup, out.write.get(), options.capture_stderr ? err.write.get() : -1);

  pid_t pid = -1;
  if (int e = setup.spawn(argv, pid)) return Error{os_error_text(e)};
  out.write.reset();
  err.write.reset();

  ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  struct Stream {
    UniqueFd* fd;
    std::string* sink;
  } streams[2] = {{&out.read, &run.out}, {&err.read, &run.err}};
  char buf[65536];
  for (;;) {
    pollfd fds[2];
    nfds_t n = 0;
    Stream* which[2];
    for (auto& s : streams) {
      if (s.fd->get() >= 0) {
        fds[n] = {s.fd->get(), POLLIN, 0};
        which[n++] = &s;
      }
    }
    if (n == 0) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timed_out = true;
      break;
    }
    int ready = ::poll(fds, n, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      run.timed_out = true;  // cannot watch the child any more: end it rather than hang
      break;
    }
    for (nfds_t i = 0; i < n && !run.stopped; ++i) {
      if (!fds[i].revents) continue;
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0 && which[i] == &streams[0] && options.on_output) {
        if (!options.on_output(std::string_view(buf, static_cast<size_t>(got)))) {
          run.stopped = true;
          break;
        }
      } else if (got > 0 && which[i] == &streams[1]) {
        keep_tail(run, std::string_view(buf, static_cast<size_t>(got)));
      } else if (got > 0) {
        which[i]->sink->append(buf, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        which[i]->fd->reset();
      }
    }
    if (run.stopped) break;
  }
  if (run.stopped) {
    // Closing first lets a child blocked on a full pipe see the end at once.
    out.read.reset();
    err.read.reset();
  }
  end_child(run, pid, deadline);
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
