#include "shell/renderer_choice.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace zelvo {

namespace {

// Mesa's software rasterisers.
constexpr std::array<std::string_view, 4> kSoftwareGl = {"software", "llvmpipe", "softpipe", "swr"};
// Kernel drivers whose render node has no GPU behind it: Mesa draws with llvmpipe there.
constexpr std::array<std::string_view, 2> kSoftwareNodes = {"vgem", "vkms"};

bool listed(std::string_view name, const auto& list) { return std::find(list.begin(), list.end(), name) != list.end(); }

}  // namespace

Acceleration choose_acceleration(const GpuProbe& probe) {
  if (!probe.forced_gl.empty() && listed(probe.forced_gl, kSoftwareGl)) return Acceleration::off;
  // One real GPU is enough: Mesa picks it over a virtual node. An unknown driver counts as one.
  bool hardware = std::any_of(probe.render_drivers.begin(), probe.render_drivers.end(),
                              [](const std::string& driver) { return !listed(driver, kSoftwareNodes); });
  return hardware ? Acceleration::webkit_default : Acceleration::off;
}

}  // namespace zelvo
