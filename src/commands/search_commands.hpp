#pragma once
// The search by name.
#include "commands/command.hpp"

namespace zelvo {

// Asynchronous: the index is asked and its candidates read on the blocking pool.
asio::awaitable<Answer> search_files_command(Args args, SharedState&);

}  // namespace zelvo
