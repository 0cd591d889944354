
/*
 * Reports the kernel driver behind each DRM render node, with an empty name where the driver link
 * cannot be read, and any GL renderer the environment forces. LIBGL_ALWAYS_SOFTWARE set to
 * anything but empty, "0" or "false" forces "software"; otherwise a nonempty GALLIUM_DRIVER is
 * taken as written.
 */
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/gpu.hpp"
#include "base/paths.hpp"
#include "platform/listing.hpp"

namespace zelvo {

GpuProbe probe_gpu() {
  GpuProbe probe;
  // Render nodes only: a display-only device (simpledrm, a virtual console's) draws nothing.
  for (const auto& entry : entry_names("/dev/dri")) {
    if (!entry.starts_with("renderD")) continue;
    auto link = read_link("/sys/class/drm/" + entry + "/device/driver");
    auto name = link ? final_component(*link) : std::nullopt;
    probe.render_drivers.emplace_back(name ? *name : std::string_view());
  }
  if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE");
      soft && *soft && std::strcmp(soft, "0") != 0 && std::strcmp(soft, "false") != 0) {
    probe.forced_gl = "software";
  } else if (const char* driver = std::getenv("GALLIUM_DRIVER"); driver && *driver) {
    probe.forced_gl = driver;
  }
  return probe;
}

}  // namespace zelvo
