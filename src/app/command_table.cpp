// The table of native commands. A command appears here once its subsystem exists.
#include "app/command.hpp"
#include "app/platform_commands.hpp"
#include "app/scan_commands.hpp"
#include "app/trash_commands.hpp"

namespace zelvo {

std::span<const Command> command_table() {
  static const Command table[] = {
      {"home_dir", home_dir},
      {"platform", platform},
      {"disk_stats", disk_stats_command},
      {"is_translocated", is_translocated},
      {"reveal_in_finder", reveal_in_finder},
      {"has_full_disk_access", has_full_disk_access},
      {"open_full_disk_access_settings", open_full_disk_access_settings},
      {"scan_directory", nullptr, scan_directory_command, "Scan task failed: "},
      {"delete_to_trash", nullptr, delete_to_trash_command, "Delete task failed: "},
  };
  return table;
}

}  // namespace zelvo
