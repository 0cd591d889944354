#pragma once
// Acts at one of the moments another program could (base/race_seam.hpp) for as long as it lives,
// so a test makes its change exactly there instead of racing for it.
#include <functional>
#include <string_view>
#include <utility>

#include "base/race_seam.hpp"

namespace zelvo::testing {

class SeamHook {
 public:
  using At = race_seam::At;
  explicit SeamHook(std::function<void(At, std::string_view)> f) {
    act() = std::move(f);
    race_seam::hook = [](At at, std::string_view what) { act()(at, what); };
  }
  ~SeamHook() {
    race_seam::hook = nullptr;
    act() = nullptr;
  }
  SeamHook(const SeamHook&) = delete;
  SeamHook& operator=(const SeamHook&) = delete;

 private:
  static std::function<void(At, std::string_view)>& act() {
    static std::function<void(At, std::string_view)> f;
    return f;
  }
};

}  // namespace zelvo::testing
