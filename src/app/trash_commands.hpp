#pragma once
// The volume figures and the move of chosen items to the Trash.
#include "app/command.hpp"

namespace zelvo {

Answer disk_stats_command(const Args&);

// Asynchronous: the moves run on the blocking pool, one item after another.
asio::awaitable<Answer> delete_to_trash_command(Args args, SharedState&);

}  // namespace zelvo
