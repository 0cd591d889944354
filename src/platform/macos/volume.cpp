/*
 * Reads the root file system's block counts with statfs and names the start-up volume from the
 * links under /Volumes.
 */
#include <sys/mount.h>

#include "platform/volume.hpp"

namespace zelvo {

std::optional<VolumeBlocks> root_volume_blocks() {
  struct statfs fs {};
  if (::statfs("/", &fs) != 0) return std::nullopt;
  // f_bsize is narrowed to 32 bits.
  return VolumeBlocks{static_cast<std::uint32_t>(fs.f_bsize), fs.f_blocks, fs.f_bfree, fs.f_bavail};
}

std::string root_volume_name() { return mac_volume_name("/Volumes"); }

}  // namespace zelvo
