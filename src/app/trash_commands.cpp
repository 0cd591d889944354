#include "app/trash_commands.hpp"

#include "disk/volume.hpp"

namespace zelvo {

Answer disk_stats_command(const Args&) { return answer_of(disk_stats()); }

}  // namespace zelvo
