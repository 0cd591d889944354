// The table of native commands. A command appears here once its subsystem exists; each is
// `<command>_command` in its subsystem's command file.
#include "commands/apps_commands.hpp"
#include "commands/command.hpp"
#include "commands/disk_commands.hpp"
#include "commands/junk_commands.hpp"
#include "commands/platform_commands.hpp"
#include "commands/search_commands.hpp"
#include "commands/system_commands.hpp"

namespace zelvo {

// Built once, on the first call, as a function-local static array, so the returned span points at
// storage that lasts for the whole run.
std::span<const Command> command_table() {
  // Each entry sets exactly one of quick or async. CommandHandler tests quick first and otherwise
  // spawns async. It finds a name with a linear scan in this order, so a name listed twice would
  // only ever reach its first entry. Entries with an empty failure_prefix give an escaped
  // non-argument exception only the text that failure_text builds from an empty prefix. That
  // covers every quick entry, and also system_stats and kill_process.
  static const Command table[] = {
      {.name = "home_dir", .quick = home_dir_command},
      {.name = "platform", .quick = platform_command},
      {.name = "disk_stats", .quick = disk_stats_command},
      {.name = "is_translocated", .quick = is_translocated_command},
      {.name = "reveal_in_finder", .quick = reveal_in_finder_command},
      {.name = "has_full_disk_access", .quick = has_full_disk_access_command},
      {.name = "open_full_disk_access_settings", .quick = open_full_disk_access_settings_command},
      {.name = "scan_directory", .async = scan_directory_command, .failure_prefix = "Scan task failed: "},
      {.name = "delete_to_trash", .async = delete_to_trash_command, .failure_prefix = "Delete task failed: "},
      {.name = "scan_developer_junk", .async = scan_developer_junk_command, .failure_prefix = "Developer scan failed: "},
      {.name = "search_files", .async = search_files_command, .failure_prefix = "Search failed: "},
      {.name = "list_applications", .async = list_applications_command, .failure_prefix = "Application scan failed: "},
      {.name = "application_detail", .async = application_detail_command, .failure_prefix = "Lookup failed: "},
      {.name = "application_icons", .async = application_icons_command, .failure_prefix = "Icon rendering failed: "},
      {.name = "uninstall_application", .async = uninstall_application_command, .failure_prefix = "Uninstall failed: "},
      {.name = "system_stats", .async = system_stats_command},
      {.name = "process_energy", .async = process_energy_command, .failure_prefix = "Energy sampling failed: "},
      {.name = "process_network", .async = process_network_command, .failure_prefix = "Network sampling failed: "},
      {.name = "kill_process", .async = kill_process_command},
  };
  return table;
}

}  // namespace zelvo
