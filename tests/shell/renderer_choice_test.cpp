/*
 * Checks choose_acceleration against a table of GpuProbe values, each a list of render-node driver
 * names and a forced GL driver name. Acceleration stays at WebKit's default only when a node other
 * than vgem exists and no software driver (software, llvmpipe or softpipe) is forced.
 */
#include "shell/renderer_choice.hpp"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(RendererChoice, AccelerationOnlyWhereAHardwareGpuDraws) {
  struct Case {
    const char* what;
    GpuProbe probe;
    Acceleration want;
  };
  // A node whose driver name is empty still counts as hardware, while naming a hardware driver
  // with no node leaves acceleration off.
  const Case cases[] = {
      {"no render node (a virtual machine, Xvfb, a remote desktop)", {{}, ""}, Acceleration::off},
      {"an Intel GPU", {{"i915"}, ""}, Acceleration::webkit_default},
      {"an AMD GPU", {{"amdgpu"}, ""}, Acceleration::webkit_default},
      {"a render node whose driver cannot be told", {{""}, ""}, Acceleration::webkit_default},
      {"only a virtual GEM node", {{"vgem"}, ""}, Acceleration::off},
      {"a virtual node beside a real GPU", {{"vgem", "nouveau"}, ""}, Acceleration::webkit_default},
      {"a GPU, but software GL forced", {{"i915"}, "software"}, Acceleration::off},
      {"a GPU, but llvmpipe forced", {{"i915"}, "llvmpipe"}, Acceleration::off},
      {"a GPU, softpipe forced", {{"amdgpu"}, "softpipe"}, Acceleration::off},
      {"a GPU with a hardware Gallium driver named", {{"amdgpu"}, "radeonsi"}, Acceleration::webkit_default},
      {"no node, a hardware driver named", {{}, "iris"}, Acceleration::off},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_acceleration(c.probe), c.want) << c.what;
}

}  // namespace
}  // namespace zelvo
