#pragma once
// What the machine offers the web view for drawing. Read once at start, cheaply: files and the
// environment only, no GL context (making one costs tens of milliseconds).
#include <string>
#include <vector>

namespace zelvo {

struct GpuProbe {
  // The kernel driver behind each render node ("" when it cannot be told); empty without one.
  std::vector<std::string> render_drivers;
  // The GL the environment forces on every program: "software" for LIBGL_ALWAYS_SOFTWARE, else
  // GALLIUM_DRIVER's value; empty when nothing is forced.
  std::string forced_gl;
};

// This machine's answer.
GpuProbe probe_gpu();

}  // namespace zelvo
