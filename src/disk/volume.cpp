/*
 * Turns the root volume's block counts into byte figures and adds the user's Trash and sidebar
 * places, emptying any place that is not an absolute path in valid UTF-8; to_json lays the result
 * out for the page.
 */
#include "disk/volume.hpp"

#include "base/text.hpp"
#include "platform/removal/trash_places.hpp"

namespace zelvo {

void to_json(Json& j, const DiskStats& s) {
  const UserPlaces& p = s.places;
  j = Json{{"name", s.name},
           {"total", s.total},
           {"used", s.used},
           {"available", s.available},
           {"trash", s.trash},
           {"places", Json{{"desktop", p.desktop}, {"documents", p.documents}, {"downloads", p.downloads},
                           {"videos", p.videos}, {"pictures", p.pictures}, {"caches", p.caches}}}};
}

DiskStats volume_figures(const VolumeBlocks& b, std::string name) {
  DiskStats s;
  s.name = std::move(name);
  s.total = b.blocks * b.block_size;
  s.available = b.available * b.block_size;
  const std::uint64_t free = b.free * b.block_size;
  // Used is total minus free blocks, so reserved blocks count as used; with 1000 blocks of 4096
  // bytes and 200 free, total is 4,096,000 and used 3,276,800. The check keeps an inconsistent
  // report from wrapping.
  s.used = s.total >= free ? s.total - free : 0;
  return s;
}

Result<DiskStats> disk_stats() {
  const auto blocks = root_volume_blocks();
  if (!blocks) return Error{"Could not read volume capacity"};
  DiskStats s = volume_figures(*blocks, root_volume_name());
  std::string trash = home_trash_place();
  if (is_valid_utf8(trash)) s.trash = std::move(trash);
  UserPlaces places = user_places();
  for (auto* p : {&places.desktop, &places.documents, &places.downloads, &places.videos, &places.pictures,
                  &places.caches}) {
    // A relative or non-UTF-8 place is cleared, not dropped, so the page sees it as absent.
    if (!p->starts_with('/') || !is_valid_utf8(*p)) p->clear();
  }
  s.places = std::move(places);
  return s;
}

}  // namespace zelvo
