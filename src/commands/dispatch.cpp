/*
 * Routes a call by name through the command table. A quick body runs inline and is answered before
 * operator() returns. An asynchronous body is spawned detached on the runtime's workers and
 * answered by its task. On both paths, any exception from the body becomes a rejection through
 * failure_answer, so the reply is still given once.
 */
#include "commands/dispatch.hpp"

#include <exception>

namespace zelvo {
namespace {

// What a call is answered when its command throws: a bad argument with its own text, anything else
// with the command's prefix.
Answer failure_answer(const Command& command, std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ArgError& e) {
    return Answer::reject(e.what());
  } catch (...) {
    return Answer::reject(failure_text(command.failure_prefix, failure));
  }
}

asio::awaitable<void> run_task(const Command& command, Call call, SharedState& state) {
  Answer answer;
  try {
    answer = co_await command.async(Args(call.name, std::move(call.args)), state);
  } catch (...) {
    answer = failure_answer(command, std::current_exception());
  }
  call.reply.answer(std::move(answer));
}

}  // namespace

bool CommandHandler::operator()(Call& call) {
  const Command* command = nullptr;
  for (const auto& c : table_) {
    if (c.name == call.name) {
      command = &c;
      break;
    }
  }
  if (!command) return false;

  if (command->quick) {
    Answer answer;
    try {
      answer = command->quick(Args(call.name, std::move(call.args)));
    } catch (...) {
      answer = failure_answer(*command, std::current_exception());
    }
    call.reply.answer(std::move(answer));
    return true;
  }

  // The call is moved into the task, so its reply lives in the coroutine frame until the task
  // answers. state_ is passed by reference and must outlive the task.
  asio::co_spawn(Runtime::get().workers(), run_task(*command, std::move(call), state_), asio::detached);
  return true;
}

}  // namespace zelvo
