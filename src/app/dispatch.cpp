/*
 * Finds a command in the table by its exact name and runs it. Quick commands answer at once on the
 * calling thread; the others become coroutines on the runtime's workers and answer when they
 * finish. Both paths reject an argument error with its own text, and any other failure with the
 * command's failure prefix.
 */
#include "app/dispatch.hpp"

namespace zelvo {
namespace {

asio::awaitable<void> run_task(const Command& command, Call call, SharedState& state) {
  Answer answer;
  try {
    answer = co_await command.async(Args(call.name, std::move(call.args)), state);
  } catch (const ArgError& e) {
    answer = Answer::reject(e.what());
  } catch (const std::exception& e) {
    answer = Answer::reject(std::string(command.failure_prefix) + e.what());
  } catch (...) {
    answer = Answer::reject(std::string(command.failure_prefix) + "unknown failure");
  }
  call.reply.answer(std::move(answer));
}

}  // namespace

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

bool CommandHandler::operator()(Call& call) {
  const Command* command = nullptr;
  for (const auto& c : table_) {
    if (c.name == call.name) {
      command = &c;
      break;
    }
  }
  // With false, the call is left unanswered by this handler.
  if (!command) return false;

  if (command->quick) {
    Answer answer;
    try {
      answer = command->quick(Args(call.name, std::move(call.args)));
    } catch (const ArgError& e) {
      answer = Answer::reject(e.what());
    } catch (const std::exception& e) {
      answer = Answer::reject(std::string(command->failure_prefix) + e.what());
    } catch (...) {
      answer = Answer::reject(std::string(command->failure_prefix) + "unknown failure");
    }
    call.reply.answer(std::move(answer));
    return true;
  }

  // The call is moved into the task here and must not be used after this line.
  asio::co_spawn(Runtime::get().workers(), run_task(*command, std::move(call), state_), asio::detached);
  return true;
}

}  // namespace zelvo
