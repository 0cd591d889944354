#pragma once
// Whether a process a test started, perhaps not its own child, has ended.
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace zelvo::testing {

// Gone, or a zombie waiting for whoever adopted it. Waits a while for it, since a killed process
// is not gone at once.
inline bool process_ended(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace zelvo::testing
