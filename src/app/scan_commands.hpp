#pragma once
// The folder scan command: decodes `path`, walks on the blocking pool, answers the JSON text.
#include "app/command.hpp"

namespace zelvo {

asio::awaitable<Answer> scan_directory_command(Args args, SharedState& state);

}  // namespace zelvo
