/*
 * Builds the nettop arguments for one per-process sample of bytes in and out.
 */
#include "platform/macos/network_command.hpp"

namespace zelvo {

std::vector<std::string> nettop_argv() { return {"nettop", "-P", "-L", "1", "-x", "-J", "bytes_in,bytes_out"}; }

}  // namespace zelvo
