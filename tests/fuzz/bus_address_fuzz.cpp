// The session bus's address, from the environment: any bytes give a socket a socket address can
// hold, or none.
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/linux/bus_address.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view address(reinterpret_cast<const char*>(data), size);
  const auto socket = zelvo::desktop::first_bus_socket(address);
  if (!socket) return 0;
  if (socket->name.empty() || socket->name.size() >= sizeof(sockaddr_un::sun_path)) std::abort();
  if (!socket->abstract && socket->name.find('\0') != std::string_view::npos) std::abort();
  if (address.substr(0, 5) != "unix:") std::abort();
  return 0;
}
