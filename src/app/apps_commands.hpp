#pragma once
// The applications' commands: the inventory, one application's detail, and uninstalling. Each
// works on the system's folders and the home folder; the work runs on the blocking pool.
#include "app/command.hpp"

namespace zelvo {

asio::awaitable<Answer> list_applications_command(Args args, SharedState&);
asio::awaitable<Answer> application_detail_command(Args args, SharedState&);
asio::awaitable<Answer> uninstall_application_command(Args args, SharedState&);

}  // namespace zelvo
