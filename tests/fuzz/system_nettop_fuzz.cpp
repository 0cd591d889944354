#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/macos/network_parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)zelvo::parse_nettop(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
