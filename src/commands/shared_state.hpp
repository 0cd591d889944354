#pragma once
// The values that commands share, each behind its own mutex: the system monitor's two and the
// applications' icon cache; and where the applications' commands look, fixed before the first call.
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>

#include "apps/icons.hpp"
#include "apps/places.hpp"
#include "system/state.hpp"

namespace zelvo {

// An ordinary mutex with a sticky poisoned flag: when a holder fails (throws) the value may be
// half-updated, so every later caller is told it is unavailable instead of reading it.
template <class T>
class Guarded {
 public:
  template <class... A>
  explicit Guarded(A&&... a) : value_(std::forward<A>(a)...) {}

  // Runs f on the value under the lock; none when the mutex is poisoned. An exception from f
  // poisons the mutex and propagates.
  template <class F>
  auto with(F&& f) -> std::optional<std::invoke_result_t<F&, T&>> {
    std::lock_guard lock(mutex_);
    if (poisoned_) return std::nullopt;
    try {
      return f(value_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  bool poisoned() {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

struct SharedState {
  Guarded<Sampler> sampler;
  Guarded<EnergyCache> cache;
  Guarded<IconCache> icons;
  // Asked on every call, since the home folder is looked up each time. Only the tests' build of
  // the application ever replaces it.
  std::function<AppPlaces()> app_places = &AppPlaces::system;
  // The battery reading system_stats takes when one is due; tests hand in a fixture's.
  std::function<std::optional<BatteryStats>()> read_battery = &zelvo::read_battery;
};

}  // namespace zelvo
