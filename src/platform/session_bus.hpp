#pragma once
// Whether the desktop's session bus answers at all. One that takes connections and never says a
// word holds the toolkit's start: its file system module, accessibility bridge and portals connect
// to the bus and wait for it without a bound.
#include <chrono>
#include <string>

namespace zelvo::session_bus {

enum class Heard {
  answered,  // it spoke (or hung up): whoever connects is not held
  silent,    // it took the connection, or left it waiting, and said nothing within the wait
  nothing,   // no bus to ask: none set, nobody listening, or an address that is not a local socket
};

// Asks the bus named by DBUS_SESSION_BUS_ADDRESS to begin its handshake. Any thread; waits at most
// `wait`, and on an ordinary desktop one round trip. macOS has no session bus: nothing.
Heard probe(std::chrono::milliseconds wait);

}  // namespace zelvo::session_bus
