// Any bytes as an icon file: the container must be walked within its bounds, and each entry's
// PNG header read within its own.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/icns.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t sum = 0;
  if (auto whole = zelvo::png_size(bytes)) sum += whole->width ^ whole->height;
  if (auto entries = zelvo::read_icns(bytes)) {
    for (const auto& e : *entries) {
      sum += e.data.empty() ? 0 : static_cast<unsigned char>(e.data.back());
      if (auto s = zelvo::png_size(e.data)) sum += s->width + s->height;
    }
    if (auto png = zelvo::largest_png(*entries)) sum += png->size();
    if (auto png = zelvo::largest_png(zelvo::pngs_within(*entries, 1024))) sum += png->size();
  }
  (void)sum;
  return 0;
}
