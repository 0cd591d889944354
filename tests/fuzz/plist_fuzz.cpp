// Any bytes as an Info.plist: every form is detected from them and must parse or refuse safely.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/plist.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto p = zelvo::parse_plist(bytes)) (void)p->string("CFBundleIdentifier");
  (void)zelvo::parse_text_plist(bytes);
  return 0;
}
