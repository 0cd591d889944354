/*
 * Quick facts about the machine, answered on the main thread. Paths are turned into text with
 * lossy_utf8 before they reach the page.
 */
#include "commands/platform_commands.hpp"

#include "base/paths.hpp"
#include "base/text.hpp"
#include "platform/desktop.hpp"

namespace zelvo {

Answer home_dir_command(const Args&) {
  auto home = home_folder();
  // With no home folder the page gets an empty string, not a rejection.
  return Answer::fulfil(home ? lossy_utf8(*home) : std::string());
}

Answer platform_command(const Args&) { return Answer::fulfil(std::string(desktop::platform_name())); }

bool is_translocated_path(std::string_view executable_text) {
  return executable_text.find("/AppTranslocation/") != std::string_view::npos;
}

Answer is_translocated_command(const Args&) {
  auto exe = desktop::executable_path();
  // A missing executable path answers false.
  return Answer::fulfil(exe && is_translocated_path(lossy_utf8(*exe)));
}

Answer has_full_disk_access_command(const Args&) { return Answer::fulfil(desktop::has_full_disk_access()); }

Answer open_full_disk_access_settings_command(const Args&) {
  return answer_of(desktop::open_full_disk_access_settings());
}

Answer reveal_in_finder_command(const Args& args) {
  std::string path = args.path("path");
  return answer_of(desktop::reveal_item(path));
}

}  // namespace zelvo
