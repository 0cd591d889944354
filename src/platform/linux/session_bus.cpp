// The bus is asked the first thing every client says (the handshake's opening, "AUTH EXTERNAL"
// with the user's id) on a socket of our own, without blocking: any byte back, or a hang-up, is an
// answer.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "base/fd.hpp"
#include "platform/linux/bus_address.hpp"
#include "platform/session_bus.hpp"

namespace zelvo::session_bus {
namespace {

std::string hex_of(const std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : text) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

}  // namespace

Heard probe(std::chrono::milliseconds wait) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return Heard::nothing;
  const auto where = desktop::first_bus_socket(address);
  if (!where) return Heard::nothing;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path + (where->abstract ? 1 : 0), where->name.data(), where->name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (where->abstract ? 1 : 0) +
                                             where->name.size() + (where->abstract ? 0 : 1));
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return Heard::nothing;
  int connected;
  do {
    connected = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), length);
  } while (connected != 0 && errno == EINTR);
  // A full listen queue: a blocking client would wait there without a bound.
  if (connected != 0) return errno == EAGAIN ? Heard::silent : Heard::nothing;
  const std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + hex_of(std::to_string(::geteuid())) + "\r\n";
  if (::send(fd.get(), hello.data(), hello.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) return Heard::answered;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Heard::silent;
    pollfd p{fd.get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()) + 1);
    if (ready > 0) return Heard::answered;
    if (ready < 0 && errno != EINTR) return Heard::nothing;
  }
}

}  // namespace zelvo::session_bus
