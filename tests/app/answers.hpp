#pragma once
// A stand-in for the shell's side of the bridge: collects answers from any thread.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/call.hpp"

namespace zelvo::testing {

class Answers {
 public:
  Reply reply_for(const std::string& command) {
    return Reply(command, [this, command](Answer a) {
      std::lock_guard lock(m_);
      got_.push_back({command, std::move(a)});
      cv_.notify_all();
    });
  }

  Call call(const std::string& name, Json args = Json::object()) {
    return Call{name, std::move(args), reply_for(name)};
  }

  // Waits until n answers arrived (or a generous deadline passed) and returns them in order.
  std::vector<std::pair<std::string, Answer>> wait_for(size_t n) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, std::chrono::seconds(20), [&] { return got_.size() >= n; });
    return got_;
  }

  size_t count() {
    std::lock_guard lock(m_);
    return got_.size();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::pair<std::string, Answer>> got_;
};

}  // namespace zelvo::testing
