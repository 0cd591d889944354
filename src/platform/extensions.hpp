#pragma once
// File formats only one platform has (its packages and applications), placed in the categories
// on that platform alone. Both platforms' lists are data, built and tested everywhere; each half
// answers its own.
#include <array>
#include <span>
#include <string_view>

namespace zelvo {

// An extension in lower case without its dot, and its category index (5 archive, 6 app).
struct ExtraExtension {
  std::string_view text;
  unsigned category;
};

}  // namespace zelvo

namespace zelvo::extension_lists {

// The Mac's own formats (dmg, pkg, app and the rest) are in the shared table.
inline constexpr std::array<ExtraExtension, 0> kMacos = {};

// Debian and RPM packages are archives; AppImage, Flatpak bundles and snaps are applications.
inline constexpr std::array<ExtraExtension, 5> kLinux = {{
    {"deb", 5}, {"rpm", 5}, {"appimage", 6}, {"flatpak", 6}, {"snap", 6}}};

}  // namespace zelvo::extension_lists

namespace zelvo {

// This platform's list.
std::span<const ExtraExtension> platform_extensions();

}  // namespace zelvo
