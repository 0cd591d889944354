#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/macos/battery_parse.hpp"
#include "system/battery.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto battery = zelvo::parse_ioreg_battery(std::string_view(reinterpret_cast<const char*>(data), size));
  if (battery) {
    zelvo::Json j = zelvo::battery_from(*battery);
    (void)zelvo::json_text(j);
  }
  return 0;
}
