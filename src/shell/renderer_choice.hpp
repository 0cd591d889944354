#pragma once
// How the web view draws on this machine. Without a hardware GPU, WebKit's compositing runs on a
// software GL and costs far more than plain software painting: a whole core for a moving drawing,
// seconds for the first large map. So there acceleration is turned off; with a GPU, WebKit's
// default stays.
#include "platform/gpu.hpp"

namespace zelvo {

enum class Acceleration { webkit_default, off };

Acceleration choose_acceleration(const GpuProbe& probe);

// Without acceleration WebKit draws no backdrop filter, so the page's glass surfaces would let
// what lies under them show through. The shell marks the page's root element with this class
// before the page runs, and the page's styles give those surfaces an opaque background there.
inline constexpr const char* kUnacceleratedClass = "unaccelerated";

}  // namespace zelvo
