#include "disk/walk_budget.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <tbb/parallel_for.h>
#include <thread>

#include "platform/listing.hpp"

namespace zelvo::walking {
namespace {

// Descriptors that walks hold: those kept open only because the budget allowed, and the others.
std::atomic<long> g_kept{0};
std::atomic<long> g_needed{0};

// What the rest of the process has open now, so a walk's share is taken from what is free.
long open_elsewhere(long limit) {
  const int fd = ::open("/dev/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return limit / 2;
  Listing ls;
  read_listing(fd, ls);
  ::close(fd);
  const long walks = g_kept.load(std::memory_order_relaxed) + g_needed.load(std::memory_order_relaxed);
  return std::max(0L, static_cast<long>(ls.size()) - 1 - walks);
}

}  // namespace

void start_walk_threads() {
  // The pool makes a thread only for work that waits to be taken: short waits, a few for each
  // thread, ask for all of them at once.
  walk_arena().execute([] {
    tbb::parallel_for(0, 4 * walk_threads(), [](int) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
  });
}

// A walk keeps folders open (which saves resolving them by path) only while the walks' kept
// descriptors are under half of what the process has free, less what its threads may need
// beside them; the other half stays for everything else the program opens meanwhile. Where
// descriptors are that scarce, the walk runs on fewer threads.
Walk::Walk() {
  struct rlimit lim {};
  long limit = 1L << 20;
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
    limit = static_cast<long>(std::min<rlim_t>(lim.rlim_cur, static_cast<rlim_t>(limit)));
  }
  const long room = limit - open_elsewhere(limit);
  threads_ = static_cast<int>(std::clamp<long>(room / (2 * kPerThread), 1, walk_threads()));
  budget_ = std::max(0L, room / 2 - kPerThread * threads_);
}

Unreadable Walk::unreadable() const {
  Unreadable out;
  out.count = unreadable_.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < std::min<std::uint64_t>(out.count, kNamedUnreadable); ++i) {
    if (!named_[i].empty()) out.named.push_back(named_[i]);
  }
  std::sort(out.named.begin(), out.named.end());
  return out;
}

void WalkFd::reset() {
  if (fd_ < 0) return;
  ::close(std::exchange(fd_, -1));
  (kept_ ? g_kept : g_needed).fetch_sub(1, std::memory_order_relaxed);
}

WalkFd WalkFd::kept(int base, const char* rel, const Walk& walk) {
  if (g_kept.fetch_add(1, std::memory_order_relaxed) >= walk.budget()) {
    g_kept.fetch_sub(1, std::memory_order_relaxed);
    errno = 0;
    return {};
  }
  const int fd = open_folder(base, rel);
  if (fd >= 0) return WalkFd(fd, true);
  const int err = errno;
  g_kept.fetch_sub(1, std::memory_order_relaxed);
  errno = err;
  return {};
}

WalkFd WalkFd::needed(int base, const char* rel, Walk& walk) {
  const auto give_up = std::chrono::steady_clock::now() + kDescriptorWait;
  // Doubling pauses, capped: a shortage is mostly over within a millisecond or two, and a longer
  // one is not polled for at a cost of its own.
  auto pause = std::chrono::microseconds(200);
  g_needed.fetch_add(1, std::memory_order_relaxed);
  for (;;) {
    const int fd = open_folder(base, rel);
    if (fd >= 0) return WalkFd(fd, false);
    const int err = errno;
    if (!out_of_descriptors(err) || walk.failed() || std::chrono::steady_clock::now() > give_up) {
      if (out_of_descriptors(err)) walk.fail(err);
      g_needed.fetch_sub(1, std::memory_order_relaxed);
      errno = err;
      return {};
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
  }
}

}  // namespace zelvo::walking
