#include "platform/gpu.hpp"

namespace zelvo {

// Every Mac the product runs on draws with a GPU; WebKit's own default is right there.
GpuProbe probe_gpu() { return GpuProbe{{"apple"}, {}}; }

}  // namespace zelvo
