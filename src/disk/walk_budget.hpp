#pragma once
// How many descriptors the walks hold and on how many threads they run: a walk keeps folders open
// only within its share of what the process has free, and waits, then fails, rather than run out.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <tbb/task_arena.h>
#include <utility>

#include "base/pools.hpp"
#include "disk/walk_totals.hpp"

namespace zelvo::walking {

// How long an open that cannot be put off waits for descriptors to be given back before the walk
// gives up with a failure. Long enough for a brief shortage elsewhere in the process to pass.
constexpr std::chrono::seconds kDescriptorWait{10};
// Descriptors one thread of a walk may hold beside the budgeted ones: a listing's, an anchor
// opened because its path grew too long, and the sequential walker's folder and the next one.
constexpr long kPerThread = 4;

inline int open_folder(int base, const char* rel) {
  return ::openat(base, rel, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
}

inline bool out_of_descriptors(int err) { return err == EMFILE || err == ENFILE; }

// The walks' own threads and their arena (sized with the other pools).
inline int walk_threads() { return pools::walk_threads(); }
inline tbb::task_arena& walk_arena() { return pools::walk_arena(); }
// Makes the walks' threads now rather than on the first walk or search, which would wait for them
// (about 15 ms for 64). Blocks for about a millisecond.
void start_walk_threads();

// One walk: its threads, its share of descriptors and the first failure any of its threads met.
class Walk {
 public:
  Walk();
  Walk(const Walk&) = delete;

  int threads() const { return threads_; }
  long budget() const { return budget_; }
  bool failed() const { return failure_.load(std::memory_order_relaxed) != WalkFailure::kNone; }
  WalkFailure failure() const { return failure_.load(std::memory_order_relaxed); }
  void fail(int err) {
    auto none = WalkFailure::kNone;
    failure_.compare_exchange_strong(none, err == ENFILE ? WalkFailure::kSystemDescriptors : WalkFailure::kDescriptors);
  }

  // A folder this user may not read whole. `path()` gives its text, asked only for the first
  // few; the rest are counted. Lock-free: each named slot is written by the one thread that
  // claimed it, and read only once the walk is over.
  template <class PathText>
  void note_unreadable(PathText&& path) {
    if (failed()) return;  // the walk's own failure is the answer then
    const std::uint64_t i = unreadable_.fetch_add(1, std::memory_order_relaxed);
    if (i < kNamedUnreadable) named_[i] = path();
  }
  // Once the walk is over: how many, and the named ones in path order.
  Unreadable unreadable() const;

 private:
  int threads_ = 1;
  long budget_ = 0;
  std::atomic<WalkFailure> failure_{WalkFailure::kNone};
  std::atomic<std::uint64_t> unreadable_{0};
  std::array<std::string, kNamedUnreadable> named_;
};

// A descriptor a walk holds, counted while it lives; `kept` ones also against the budget.
class WalkFd {
 public:
  WalkFd() = default;
  WalkFd(int fd, bool kept) : fd_(fd), kept_(kept) {}
  WalkFd(WalkFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)), kept_(other.kept_) {}
  WalkFd& operator=(WalkFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
      kept_ = other.kept_;
    }
    return *this;
  }
  ~WalkFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset();

  // Opens a folder to keep if the budget allows; an empty descriptor otherwise (errno says why
  // the open itself failed, 0 when the budget refused).
  static WalkFd kept(int base, const char* rel, const Walk& walk);

  // An open that cannot be put off (a listing, a walk's root, the sequential walker's next
  // folder): while the process is out of descriptors it waits for some to be given back; past
  // the wait the walk fails. errno says why it is empty.
  static WalkFd needed(int base, const char* rel, Walk& walk);

 private:
  int fd_ = -1;
  bool kept_ = false;
};

// A walk is one isolated region of the walks' own arena: a thread waiting inside it only ever runs
// this walk's work on top of its stack, never another walk's or its caller's other work; and the
// threads of other commands' parallel work never pick up a walk's.
template <class F>
auto walk_isolated(const Walk& walk, F&& f) {
  const auto isolated = [&] { return tbb::this_task_arena::isolate(std::forward<F>(f)); };
  if (walk.threads() == walk_threads()) return walk_arena().execute(isolated);
  tbb::task_arena fewer(walk.threads());
  return fewer.execute(isolated);
}

}  // namespace zelvo::walking
