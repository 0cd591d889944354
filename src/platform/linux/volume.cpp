#include <sys/stat.h>
#include <sys/statvfs.h>

#include "base/hex.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "platform/listing.hpp"
#include "platform/volume.hpp"

namespace zelvo {

std::optional<VolumeBlocks> root_volume_blocks() {
  // f_frsize is the unit of the block counts; f_bsize is only the preferred I/O size.
  struct statvfs fs {};
  if (::statvfs("/", &fs) != 0) return std::nullopt;
  return VolumeBlocks{fs.f_frsize, fs.f_blocks, fs.f_bfree, fs.f_bavail};
}

std::string linux_volume_name(const std::string& by_label_folder, dev_t device) {
  for (const auto& name : entry_names(by_label_folder)) {
    struct stat st {};
    if (::stat(join_path(by_label_folder, name).c_str(), &st) != 0) continue;
    // udev writes bytes that are unsafe in a file name (a space, a slash) as \xNN.
    if (S_ISBLK(st.st_mode) && st.st_rdev == device) return lossy_utf8(decode_hex_escapes(name, "\\x"));
  }
  return "Computer";
}

std::string root_volume_name() {
  struct stat root {};
  if (::stat("/", &root) != 0) return "Computer";
  return linux_volume_name("/dev/disk/by-label", root.st_dev);
}

}  // namespace zelvo
