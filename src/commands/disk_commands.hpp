#pragma once
// The disk's commands: the volume figures, the folder scan and the move of chosen items to the
// Trash.
#include "commands/command.hpp"

namespace zelvo {

Answer disk_stats_command(const Args&);

// Asynchronous: the walk runs on the blocking pool and the answer is written there too.
asio::awaitable<Answer> scan_directory_command(Args args, SharedState&);

// Asynchronous: the moves run on the blocking pool, one item after another.
asio::awaitable<Answer> delete_to_trash_command(Args args, SharedState&);

}  // namespace zelvo
