#pragma once
// The start-up volume's name and capacity figures.
#include <cstdint>
#include <string>

#include "base/json.hpp"
#include "base/result.hpp"
#include "platform/user_places.hpp"
#include "platform/volume.hpp"

namespace zelvo {

struct DiskStats {
  std::string name;
  std::uint64_t total = 0;
  std::uint64_t used = 0;  // capacity minus free blocks, reserved ones counted as used
  std::uint64_t available = 0;
  // The user's own Trash folder, where the page's Trash place leads: the mover's, unresolved.
  // Empty when it has no absolute place, or a path that is not valid text (sent back, it would
  // name another folder).
  std::string trash;
  // The other places of the page's sidebar, where the desktop's file manager shows them, each
  // empty on the same terms as the Trash or where the desktop has no such folder.
  UserPlaces places;
};

void to_json(Json& j, const DiskStats& s);

// The file system's figures for "/", or "Could not read volume capacity".
Result<DiskStats> disk_stats();

DiskStats volume_figures(const VolumeBlocks& b, std::string name);

}  // namespace zelvo
