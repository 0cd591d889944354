#pragma once
// The start-up volume's block counts and display name. Linux and macOS each implement
// root_volume_blocks and root_volume_name; the macOS way of finding the name is tested everywhere.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// Block counts as the system reports them, in units of `block_size`.
struct VolumeBlocks {
  std::uint64_t block_size = 0;
  std::uint64_t blocks = 0;
  std::uint64_t free = 0;       // including the blocks reserved for the system
  std::uint64_t available = 0;  // to an ordinary user
};

// Both run on the main loop (the disk figures are a quick command) and do not block: one statvfs,
// and a listing of a small folder the system keeps in memory with one stat and readlink an entry.

// The file system of "/", or none when the system does not say.
std::optional<VolumeBlocks> root_volume_blocks();

// The name a user knows the start-up volume by. Any thread; Linux finds it on the first call and
// keeps it for the run.
std::string root_volume_name();

// The macOS way: the first entry, in listing order, of `volumes_folder` (normally "/Volumes")
// that is a symbolic link whose stored target is "/" as written; else "Macintosh HD". Any thread;
// as root_volume_name, it does not block.
std::string mac_volume_name(const std::string& volumes_folder);

// True for a link target that names the root as written: "/", "//", "/./"; never "/.." or a
// relative target, since nothing is resolved. Any thread; pure.
bool is_root_target(std::string_view target);

// The Linux way (Linux builds only): the entry of `by_label_folder` (normally "/dev/disk/by-label")
// that is a link to the device the kernel calls `device_name` ("sda1"), its target read but not
// followed, with udev's \xNN escapes undone; else "Computer". Reads one listing and one link per
// entry, none of which waits on a device.
std::string linux_volume_name(const std::string& by_label_folder, std::string_view device_name);

// The kernel's name of the block device that holds "/" (Linux builds only); empty when it has
// none (a file system without a device of its own).
std::string root_device_name();

}  // namespace zelvo
