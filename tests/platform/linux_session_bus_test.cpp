// Where the session bus listens, read from its address, and what asking it there hears: a bus
// that never says a word is told from one that answers and from none at all.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/linux/bus_address.hpp"
#include "platform/session_bus.hpp"
#include "support/abstract_socket.hpp"
#include "support/silent_bus.hpp"
#include "support/temp_dir.hpp"

namespace zelvo {
namespace {

using desktop::BusSocket;
using desktop::first_bus_socket;

TEST(SessionBusAddress, TheFirstEntrysSocket) {
  const std::string long_path = "/" + std::string(106, 'p');
  const struct {
    std::string address;
    std::optional<BusSocket> socket;
  } cases[] = {
      {"unix:path=/run/user/1000/bus", BusSocket{false, "/run/user/1000/bus"}},
      {"unix:abstract=/tmp/dbus-Ab12,guid=0123abcd", BusSocket{true, "/tmp/dbus-Ab12"}},
      {"unix:guid=00ff,path=/a%20b%2cc", BusSocket{false, "/a b,c"}},
      {"unix:path=/first;unix:path=/second", BusSocket{false, "/first"}},
      {"unix:path=" + long_path, BusSocket{false, long_path}},
      // What the bus libraries try first is not a local socket, or not one a socket can name.
      {"tcp:host=localhost,port=1234;unix:path=/second", std::nullopt},
      {"unix:tmpdir=/tmp", std::nullopt},
      {"unix:path=" + long_path + "q", std::nullopt},
      {"unix:path=/a%00b", std::nullopt},
      {"unix:path=/a%2", std::nullopt},
      {"unix:path=/a%zz", std::nullopt},
      {"unix:path=", std::nullopt},
      {"unix:path=/a,path=/b", std::nullopt},
      {"unix:path=/a,abstract=b", std::nullopt},
      {"unix:path", std::nullopt},
      {"path=/a", std::nullopt},
      {"disabled:", std::nullopt},
      {"", std::nullopt},
      {"unix:path=/" + std::string(desktop::kBusAddressMax, 'a'), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = first_bus_socket(c.address);
    ASSERT_EQ(got.has_value(), c.socket.has_value()) << c.address;
    if (!got) continue;
    EXPECT_EQ(got->abstract, c.socket->abstract) << c.address;
    EXPECT_EQ(got->name, c.socket->name) << c.address;
  }
  // An abstract name may hold a NUL byte; it takes the place of the path's terminating one.
  const auto nul = first_bus_socket("unix:abstract=a%00b");
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->name, std::string("a\0b", 3));
}

// A listener that says a word (the bus's "OK <guid>" or "REJECTED") once it has been spoken to. In
// the abstract namespace, as the tests' buses are: no path bounds it.
class AnsweringBus {
 public:
  AnsweringBus() : name_(testing::unique_socket_name()) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name_.data(), name_.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name_.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), length) != 0 || ::listen(fd_, 4) != 0) {
      throw std::runtime_error("cannot listen on @" + name_);
    }
    thread_ = std::thread([this] {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      char buf[256];
      if (::recv(c, buf, sizeof buf, 0) > 0) (void)::send(c, "REJECTED EXTERNAL\r\n", 19, MSG_NOSIGNAL);
      ::close(c);
    });
  }
  std::string address() const { return "unix:abstract=" + name_; }
  ~AnsweringBus() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }

 private:
  std::string name_;
  int fd_ = -1;
  std::thread thread_;
};

TEST(SessionBusProbe, HearsWhetherTheBusSpeaks) {
  using session_bus::Heard;
  using namespace std::chrono_literals;
  testing::TempDir t;
  const testing::SilentBus silent;
  const AnsweringBus answering;
  const struct {
    std::optional<std::string> address;
    Heard heard;
  } cases[] = {
      {answering.address(), Heard::answered},
      {silent.address(), Heard::silent},
      {"unix:abstract=" + testing::unique_socket_name(), Heard::nothing},  // nobody listens
      {"unix:path=" + t / "no-bus", Heard::nothing},
      {"tcp:host=127.0.0.1,port=1", Heard::nothing},
      {"", Heard::nothing},
      {std::nullopt, Heard::nothing},
  };
  for (const auto& c : cases) {
    const testing::ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", c.address ? c.address->c_str() : nullptr);
    EXPECT_EQ(session_bus::probe(300ms), c.heard) << c.address.value_or("(unset)");
  }
  EXPECT_TRUE(silent.was_connected()) << "the silent bus was asked";
}

}  // namespace
}  // namespace zelvo
