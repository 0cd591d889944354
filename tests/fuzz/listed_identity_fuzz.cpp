// The identity the page sends back beside a path, read over any bytes: what reads back is exactly
// what the listing would write for it, and nothing else reads at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "disk/listed_item.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto id = zelvo::parse_identity(text);
  if (id && zelvo::identity_text(*id) != text) std::abort();
  return 0;
}
