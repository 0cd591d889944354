#pragma once
// Names in Linux's abstract socket namespace for the tests' buses. Such a socket has no file: its
// address stays short at any checkout path (a socket path has at most 107 bytes), and a daemon
// that is killed leaves nothing behind.
#include <unistd.h>

#include <atomic>
#include <random>
#include <string>

namespace zelvo::testing {

// Unique on the machine: the process, a count within it, and a random part against a process of
// the same number in another container sharing the namespace.
inline std::string unique_socket_name() {
  static std::atomic<unsigned> count{0};
  static const unsigned salt = std::random_device{}();
  return "zelvo-test-" + std::to_string(::getpid()) + "-" + std::to_string(count++) + "-" + std::to_string(salt);
}

}  // namespace zelvo::testing
