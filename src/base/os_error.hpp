#pragma once
#include <string>

namespace zelvo {

// The system's description of an error number, then " (os error N)".
std::string os_error_text(int errnum);

}  // namespace zelvo
