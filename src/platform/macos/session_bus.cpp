/*
 * On macOS no session bus is probed: probe ignores its wait and returns Heard::nothing at once.
 */
#include "platform/session_bus.hpp"

namespace zelvo::session_bus {

Heard probe(std::chrono::milliseconds) { return Heard::nothing; }

}  // namespace zelvo::session_bus
