#include "bridge/runtime.hpp"

#include <algorithm>
#include <thread>

namespace zelvo {
namespace {

unsigned worker_count() { return std::max(2u, std::thread::hardware_concurrency()); }

// Blocking work mostly waits (on the disk, on child programs); several long scans, a search and
// the samplers can all be in flight at once without queueing behind each other.
constexpr unsigned kBlockingThreads = 64;

}  // namespace

Runtime::Runtime() : workers_(worker_count()), blocking_(kBlockingThreads) {}

Runtime& Runtime::get() {
  static Runtime* runtime = new Runtime();  // never destroyed: the process ends with it
  return *runtime;
}

}  // namespace zelvo
