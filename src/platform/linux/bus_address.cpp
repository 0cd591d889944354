#include "platform/linux/bus_address.hpp"

#include <sys/un.h>

#include "base/hex.hpp"

namespace zelvo::desktop {
namespace {

// A value with its %XX escapes undone; none for a "%" without two hexadecimal digits after it.
std::optional<std::string> unescaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out.push_back(value[i]);
      continue;
    }
    if (i + 2 >= value.size()) return std::nullopt;
    const int hi = hex_digit(value[i + 1]), lo = hex_digit(value[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<BusSocket> first_bus_socket(std::string_view address) {
  if (address.size() > kBusAddressMax) return std::nullopt;
  const std::string_view entry = address.substr(0, address.find(';'));
  const std::size_t colon = entry.find(':');
  if (colon == std::string_view::npos || entry.substr(0, colon) != "unix") return std::nullopt;
  std::optional<BusSocket> found;
  std::string_view keys = entry.substr(colon + 1);
  while (!keys.empty()) {
    const std::size_t comma = keys.find(',');
    const std::string_view pair = keys.substr(0, comma);
    keys = comma == std::string_view::npos ? std::string_view() : keys.substr(comma + 1);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = pair.substr(0, eq);
    if (key != "path" && key != "abstract") continue;  // guid and the like say nothing of the place
    if (found) return std::nullopt;
    auto name = unescaped(pair.substr(eq + 1));
    if (!name || name->empty()) return std::nullopt;
    found = BusSocket{key == "abstract", std::move(*name)};
  }
  // A path needs its terminating NUL; an abstract name takes the place of the leading one.
  if (!found || found->name.size() > sizeof(sockaddr_un::sun_path) - 1) return std::nullopt;
  if (!found->abstract && found->name.find('\0') != std::string::npos) return std::nullopt;
  return found;
}

}  // namespace zelvo::desktop
