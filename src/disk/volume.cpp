#include "disk/volume.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/mount.h>
#else
#include <sys/statvfs.h>
#endif

#include <memory>
#include <optional>
#include <vector>

#include "platform/hex.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace zelvo {
namespace {

struct CloseDir {
  void operator()(DIR* d) const { ::closedir(d); }
};
using Dir = std::unique_ptr<DIR, CloseDir>;

// Entry names in the order the listing gives them; none when the folder cannot be listed.
std::optional<std::vector<std::string>> list(const std::string& folder) {
  Dir dir(::opendir(folder.c_str()));
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir.get())) {
    std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}



// udev writes bytes that are unsafe in a file name (a space, a slash) as \xNN.
std::string udev_unescaped(std::string_view name) { return decode_hex_escapes(name, "\\x"); }

}  // namespace

void to_json(Json& j, const DiskStats& s) {
  j = Json{{"name", s.name}, {"total", s.total}, {"used", s.used}, {"available", s.available}};
}

DiskStats volume_figures(const VolumeBlocks& b, std::string name) {
  DiskStats s;
  s.name = std::move(name);
  s.total = b.blocks * b.block_size;
  s.available = b.available * b.block_size;
  const std::uint64_t free = b.free * b.block_size;
  s.used = s.total >= free ? s.total - free : 0;
  return s;
}

bool is_root_target(std::string_view target) {
  if (target.empty() || target.front() != '/') return false;
  size_t i = 0;
  while (i < target.size()) {
    size_t j = target.find('/', i);
    if (j == std::string_view::npos) j = target.size();
    std::string_view piece = target.substr(i, j - i);
    if (!piece.empty() && piece != ".") return false;
    i = j + 1;
  }
  return true;
}

std::string mac_volume_name(const std::string& volumes_folder) {
  if (auto names = list(volumes_folder)) {
    for (const auto& name : *names) {
      auto target = read_link(join_path(volumes_folder, name));
      if (target && is_root_target(*target)) return lossy_utf8(name);
    }
  }
  return "Macintosh HD";
}

std::string linux_volume_name(const std::string& by_label_folder, dev_t device) {
  if (auto names = list(by_label_folder)) {
    for (const auto& name : *names) {
      struct stat st {};
      if (::stat(join_path(by_label_folder, name).c_str(), &st) != 0) continue;
      if (S_ISBLK(st.st_mode) && st.st_rdev == device) return lossy_utf8(udev_unescaped(name));
    }
  }
  return "Computer";
}

Result<DiskStats> disk_stats() {
#if defined(__APPLE__)
  struct statfs fs {};
  if (::statfs("/", &fs) != 0) return Error{"Could not read volume capacity"};
  VolumeBlocks b{static_cast<std::uint32_t>(fs.f_bsize), fs.f_blocks, fs.f_bfree, fs.f_bavail};
  return volume_figures(b, mac_volume_name("/Volumes"));
#else
  // f_frsize is the unit of the block counts; f_bsize is only the preferred I/O size.
  struct statvfs fs {};
  if (::statvfs("/", &fs) != 0) return Error{"Could not read volume capacity"};
  VolumeBlocks b{fs.f_frsize, fs.f_blocks, fs.f_bfree, fs.f_bavail};
  struct stat root {};
  std::string name = ::stat("/", &root) == 0 ? linux_volume_name("/dev/disk/by-label", root.st_dev)
                                             : std::string("Computer");
  return volume_figures(b, std::move(name));
#endif
}

}  // namespace zelvo
