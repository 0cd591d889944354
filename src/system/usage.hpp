#pragma once
// One row of the per-process energy and network lists.
#include <cstdint>
#include <string>

#include "base/json.hpp"

namespace zelvo {

struct ProcessUsage {
  std::uint32_t pid = 0;
  std::string name;
  double value = 0;
  std::uint64_t rx = 0;
  std::uint64_t tx = 0;
  std::uint64_t rx_rate = 0;
  std::uint64_t tx_rate = 0;
};

void to_json(Json& j, const ProcessUsage& u);

}  // namespace zelvo
