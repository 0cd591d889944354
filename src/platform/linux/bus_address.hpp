#pragma once
// Where a D-Bus address's first entry listens, when that is a Unix socket. Pure: the address comes
// from the environment (DBUS_SESSION_BUS_ADDRESS).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::desktop {

// Longer addresses are not read: none that works comes near.
inline constexpr std::size_t kBusAddressMax = 4096;

struct BusSocket {
  bool abstract = false;  // in the abstract namespace, else a path
  std::string name;       // its bytes, %-escapes undone; at most 107 of them
};

// The socket of the address's first entry ("unix:path=…" or "unix:abstract=…"; entries are
// separated by ";", keys by ","), which the bus libraries try first. None for any other transport,
// a key that is given twice, or a name that no socket address can hold.
std::optional<BusSocket> first_bus_socket(std::string_view address);

}  // namespace zelvo::desktop
