// The mount table reader over any bytes, and the question asked of what it read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/mount_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto table = zelvo::parse_mountinfo(text);
  for (const auto& m : table) {
    (void)zelvo::mount_inside(table, "/", m.id, false);
    (void)zelvo::mount_inside(table, m.point, m.parent, false);
  }
  (void)zelvo::mount_inside(table, "/home", 1, true);
  return 0;
}
