// Any bytes as an icon file: the container must be walked within its bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/icns.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto entries = zelvo::read_icns(bytes)) {
    std::size_t sum = 0;
    for (const auto& e : *entries) sum += e.data.empty() ? 0 : static_cast<unsigned char>(e.data.back());
    if (auto png = zelvo::largest_png(*entries)) sum += png->size();
    (void)sum;
  }
  return 0;
}
