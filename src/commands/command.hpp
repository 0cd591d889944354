#pragma once
// A native command as the table lists it: a name, how it runs, and the plain function behind it.
#include <span>
#include <string_view>

#include "base/result.hpp"
#include "bridge/args.hpp"
#include "bridge/call.hpp"
#include "bridge/runtime.hpp"
#include "commands/shared_state.hpp"

namespace zelvo {

// Runs on the main thread and answers at once.
using QuickBody = Answer (*)(const Args&);
// Runs as a task on the runtime's workers; long work moves to the blocking pool.
using AsyncBody = asio::awaitable<Answer> (*)(Args, SharedState&);

struct Command {
  std::string_view name;
  QuickBody quick = nullptr;
  AsyncBody async = nullptr;
  // Put before what() of an exception that escapes the task, e.g. "Scan task failed: ".
  std::string_view failure_prefix = {};
};

// The native commands in table order.
std::span<const Command> command_table();

// Turns a command's result (a record with to_json, or Result<...>) into the page's answer.
template <class T>
Answer answer_of(const Result<T>& r) {
  if (!r) return Answer::reject(r.error());
  if constexpr (std::is_same_v<T, Done>) {
    return Answer::fulfil(nullptr);
  } else {
    return Answer::fulfil(Json(r.value()));
  }
}

}  // namespace zelvo
