#pragma once
// The six small quick commands that tell the page about the machine.
#include "commands/command.hpp"

namespace zelvo {

Answer home_dir_command(const Args&);
Answer platform_command(const Args&);
Answer is_translocated_command(const Args&);
Answer has_full_disk_access_command(const Args&);
Answer open_full_disk_access_settings_command(const Args&);
Answer reveal_in_finder_command(const Args& args);

// True when the executable runs from a translocated copy (a case-sensitive substring test).
bool is_translocated_path(std::string_view executable_text);

}  // namespace zelvo
