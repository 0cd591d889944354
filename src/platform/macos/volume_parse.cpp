// The macOS way of naming the start-up volume, from the links under a volumes folder; it reads
// only the folder it is given, so it is tested on fixtures everywhere.
#include "base/paths.hpp"
#include "base/text.hpp"
#include "platform/listing.hpp"
#include "platform/volume.hpp"

namespace zelvo {

bool is_root_target(std::string_view target) {
  if (target.empty() || target.front() != '/') return false;
  bool names_something = false;
  for_each_component(target, [&](std::string_view) { names_something = true; });
  return !names_something;
}

std::string mac_volume_name(const std::string& volumes_folder) {
  for (const auto& name : entry_names(volumes_folder)) {
    auto target = read_link(join_path(volumes_folder, name));
    if (target && is_root_target(*target)) return lossy_utf8(name);
  }
  return "Macintosh HD";
}

}  // namespace zelvo
