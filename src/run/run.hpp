#pragma once

namespace zelvo {

// Assembles the application and runs the shell's event loop; the process ends with it.
[[noreturn]] void run();

}  // namespace zelvo
