// Any bytes as a picture the icon converter is given: its shape must be read within the bytes, in
// one pass, whatever the markers, lengths, quotes and tags claim.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/picture_cost.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::uint64_t sum = 0;
  if (auto jpeg = zelvo::jpeg_shape(bytes)) sum += jpeg->scans + jpeg->width + jpeg->height;
  const zelvo::SvgShape svg = zelvo::svg_shape(bytes);
  sum += svg.elements + svg.filter_passes;
  if (auto why = zelvo::costly_picture(bytes, 128)) sum += why->size();
  sum += zelvo::cost_follows_size(bytes);
  (void)sum;
  return 0;
}
