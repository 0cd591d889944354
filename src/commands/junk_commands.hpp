#pragma once
// The developer-junk report for the developer files view.
#include "commands/command.hpp"

namespace zelvo {

// Asynchronous: the caches and the project walk are measured on the blocking pool.
asio::awaitable<Answer> scan_developer_junk_command(Args args, SharedState&);

}  // namespace zelvo
