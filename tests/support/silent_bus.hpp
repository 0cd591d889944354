#pragma once
// A session bus that takes every connection and never says a word: the kernel completes the
// connections in the listen queue, nobody reads or writes them. `address` is for
// DBUS_SESSION_BUS_ADDRESS.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace zelvo::testing {

class SilentBus {
 public:
  // `socket_path` lies in the test's own folder.
  explicit SilentBus(std::string socket_path) : path_(std::move(socket_path)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path_.size() >= sizeof addr.sun_path) throw std::runtime_error("socket path too long: " + path_);
    std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, SOMAXCONN) != 0) {
      if (listener_ >= 0) ::close(listener_);
      throw std::runtime_error("cannot listen on " + path_);
    }
  }
  ~SilentBus() { ::close(listener_); }
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;

  std::string address() const { return "unix:path=" + path_; }
  // Whether someone has connected: takes one waiting connection and closes it.
  bool was_connected() const {
    const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted < 0) return false;
    ::close(accepted);
    return true;
  }

 private:
  std::string path_;
  int listener_ = -1;
};

}  // namespace zelvo::testing
