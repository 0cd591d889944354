#pragma once
// Values nested deeper than anything may recurse over, built without recursion (nlohmann frees
// them without recursion too).
#include <cstddef>

#include "base/json.hpp"

namespace zelvo::testing {

// `depth` arrays, one inside the other.
inline Json deep_array(std::size_t depth) {
  Json top = Json::array();
  Json* inner = &top;
  for (std::size_t i = 1; i < depth; ++i) {
    inner->push_back(Json::array());
    inner = &inner->back();
  }
  return top;
}

}  // namespace zelvo::testing
