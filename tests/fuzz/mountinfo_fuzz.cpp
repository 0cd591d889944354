// The mount table reader over any bytes, and the questions asked of what it read: through the
// index the mover keeps, and through the one-off form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/mount_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto table = zelvo::parse_mountinfo(text);
  const zelvo::MountIndex index(table);
  for (const auto& m : table) {
    (void)index.inside("/", m.id, false);
    (void)index.inside(m.point, m.parent, false);
    (void)index.inside(m.point, m.id, true);
  }
  (void)zelvo::mount_inside(table, "/home", 1, true);
  (void)zelvo::mount_inside(table, "/", 1, false);
  return 0;
}
