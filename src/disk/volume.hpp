#pragma once
// The start-up volume's name and capacity figures.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json.hpp"
#include "platform/result.hpp"

namespace zelvo {

struct DiskStats {
  std::string name;
  std::uint64_t total = 0;
  std::uint64_t used = 0;  // capacity minus free blocks, reserved ones counted as used
  std::uint64_t available = 0;
};

void to_json(Json& j, const DiskStats& s);

// The file system's figures for "/", or "Could not read volume capacity".
Result<DiskStats> disk_stats();

// Block counts as the system reports them, in units of `block_size`.
struct VolumeBlocks {
  std::uint64_t block_size = 0;
  std::uint64_t blocks = 0;
  std::uint64_t free = 0;       // including the blocks reserved for the system
  std::uint64_t available = 0;  // to an ordinary user
};

DiskStats volume_figures(const VolumeBlocks& b, std::string name);

// The macOS way: the first entry, in listing order, of `volumes_folder` (normally "/Volumes")
// that is a symbolic link whose stored target is "/" as written; else "Macintosh HD".
std::string mac_volume_name(const std::string& volumes_folder);

// The Linux way: the entry of `by_label_folder` (normally "/dev/disk/by-label") that leads to the
// block device `device`, with udev's \xNN escapes undone; else "Computer".
std::string linux_volume_name(const std::string& by_label_folder, dev_t device);

// True for a link target that names the root as written: "/", "//", "/./"; never "/.." or a
// relative target, since nothing is resolved.
bool is_root_target(std::string_view target);

}  // namespace zelvo
