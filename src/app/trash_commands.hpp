#pragma once
// The volume figures and the move of chosen items to the Trash.
#include "app/command.hpp"

namespace zelvo {

Answer disk_stats_command(const Args&);

}  // namespace zelvo
