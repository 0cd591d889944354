#pragma once
// A session bus that takes every connection and never says a word: the kernel completes the
// connections in the listen queue, nobody reads or writes them. `address` is for
// DBUS_SESSION_BUS_ADDRESS. It listens in the abstract namespace, so no path bounds it.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

#include "support/abstract_socket.hpp"

namespace zelvo::testing {

class SilentBus {
 public:
  explicit SilentBus(std::string name = unique_socket_name()) : name_(std::move(name)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The name follows a leading NUL and takes exactly its own length, as the bus libraries bind it.
    std::memcpy(addr.sun_path + 1, name_.data(), name_.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name_.size());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), length) != 0 ||
        ::listen(listener_, SOMAXCONN) != 0) {
      if (listener_ >= 0) ::close(listener_);
      throw std::runtime_error("cannot listen on @" + name_);
    }
  }
  ~SilentBus() { ::close(listener_); }
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;

  std::string address() const { return "unix:abstract=" + name_; }
  // Whether someone has connected: takes one waiting connection and closes it.
  bool was_connected() const {
    const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted < 0) return false;
    ::close(accepted);
    return true;
  }

 private:
  std::string name_;
  int listener_ = -1;
};

}  // namespace zelvo::testing
