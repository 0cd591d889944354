/*
 * Gives the shared code the macOS list of extra extensions.
 */
#include "platform/extensions.hpp"

namespace zelvo {

std::span<const ExtraExtension> platform_extensions() { return extension_lists::kMacos; }

}  // namespace zelvo
