#include <sys/stat.h>
#include <sys/sysmacros.h>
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

std::string linux_volume_name(const std::string& by_label_folder, std::string_view device_name) {
  if (device_name.empty()) return "Computer";
  // udev's labels are links to the device nodes ("../../sda1"): their targets are read, never
  // followed, so a target that is slow to reach holds nothing up.
  for (const auto& name : entry_names(by_label_folder)) {
    const auto target = read_link(join_path(by_label_folder, name));
    if (!target || final_component(*target) != device_name) continue;
    // udev writes bytes that are unsafe in a file name (a space, a slash) as \xNN.
    return lossy_utf8(decode_hex_escapes(name, "\\x"));
  }
  return "Computer";
}

std::string root_device_name() {
  struct stat root {};
  if (::stat("/", &root) != 0) return "";
  // The kernel's name of the block device, the last component of its folder in /sys.
  const auto device = read_link("/sys/dev/block/" + std::to_string(major(root.st_dev)) + ":" +
                                std::to_string(minor(root.st_dev)));
  if (!device) return "";
  return std::string(final_component(*device).value_or(""));
}

std::string root_volume_name() {
  // Read once: a machine with a great many labels pays for the listing on the first call only.
  static const std::string name = linux_volume_name("/dev/disk/by-label", root_device_name());
  return name;
}

}  // namespace zelvo
