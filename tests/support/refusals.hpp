#pragma once
// A refusal of the removal facility as the page reads it, for comparing with whole texts.
#include <string>

#include "platform/removal/refusal.hpp"

namespace zelvo::testing {

template <class T>
std::string shown(const Removal<T>& r) {
  return r ? std::string() : refusal_text(r.failure());
}

}  // namespace zelvo::testing
