#pragma once
// The applications' commands: the inventory, one application's detail, and uninstalling. Each
// works on the folders the shared state names (the system's and the home folder); the work runs on
// the blocking pool.
#include "commands/command.hpp"

namespace zelvo {

asio::awaitable<Answer> list_applications_command(Args args, SharedState& state);
asio::awaitable<Answer> application_detail_command(Args args, SharedState& state);
asio::awaitable<Answer> uninstall_application_command(Args args, SharedState& state);
// The icon cache's lock is held only to look up and to store, never while converting.
asio::awaitable<Answer> application_icons_command(Args args, SharedState& state);

}  // namespace zelvo
