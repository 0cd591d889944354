#pragma once
#include <span>

#include "commands/command.hpp"

namespace zelvo {

// Routes every call the shell does not keep for its own facilities. Returns false, without
// answering, when the name is unknown: the shell then rejects with its not-found text. Any other
// call is answered exactly once, now (quick) or by a task (asynchronous).
class CommandHandler {
 public:
  CommandHandler(std::span<const Command> table, SharedState& state) : table_(table), state_(state) {}

  bool operator()(Call& call);

 private:
  std::span<const Command> table_;
  SharedState& state_;
};

}  // namespace zelvo
