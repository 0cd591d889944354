#pragma once
// How the web view draws on this machine. Without a hardware GPU, WebKit's compositing runs on a
// software GL and costs far more than plain software painting: a whole core for a moving drawing,
// seconds for the first large map. So there acceleration is turned off; with a GPU, WebKit's
// default stays.
#include "platform/gpu.hpp"

namespace zelvo {

enum class Acceleration { webkit_default, off };

Acceleration choose_acceleration(const GpuProbe& probe);

}  // namespace zelvo
