#pragma once
// A stand-in for the shell's side of the bridge: collects answers from any thread.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/call.hpp"
#include "commands/dispatch.hpp"

namespace zelvo::testing {

class Answers {
 public:
  // Shared with the sinks, so an answer that arrives after the test ended writes nowhere freed.
  Reply reply_for(const std::string& command) {
    return Reply(command, [state = state_, command](Answer a) {
      std::lock_guard lock(state->m);
      state->got.push_back({command, std::move(a)});
      state->cv.notify_all();
    });
  }

  Call call(const std::string& name, Json args = Json::object()) {
    return Call{name, std::move(args), reply_for(name)};
  }

  // Waits until n answers arrived (or a generous deadline passed) and returns them in order.
  // Never fewer than n entries: missing answers are filled in as rejections that name the gap.
  std::vector<std::pair<std::string, Answer>> wait_for(size_t n) {
    std::unique_lock lock(state_->m);
    state_->cv.wait_for(lock, std::chrono::seconds(20), [&] { return state_->got.size() >= n; });
    auto got = state_->got;
    while (got.size() < n) got.push_back({"", Answer::reject("(no answer arrived)")});
    return got;
  }

  size_t count() {
    std::lock_guard lock(state_->m);
    return state_->got.size();
  }

 private:
  struct State {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<std::string, Answer>> got;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The production command table with a stand-in shell: one call, its one answer.
class CommandTableTest : public ::testing::Test {
 protected:
  // Dispatches and waits for the answer; `at_once` also expects it before the handler returns.
  Answer call(const std::string& name, Json args = Json::object(), bool at_once = false) {
    size_t before = answers.count();
    Call c = answers.call(name, std::move(args));
    EXPECT_TRUE(handler(c)) << name;
    if (at_once) {
      EXPECT_EQ(answers.count(), before + 1) << name << " answers at once";
    }
    return answers.wait_for(before + 1).back().second;
  }

  SharedState state;
  CommandHandler handler{command_table(), state};
  Answers answers;
};

}  // namespace zelvo::testing
