#include "bridge/runtime.hpp"

#include "base/pools.hpp"

namespace zelvo {

Runtime::Runtime() : workers_(pools::runtime_workers()), blocking_(pools::blocking_threads()) {}

Runtime& Runtime::get() {
  static Runtime* runtime = new Runtime();  // never destroyed: the process ends with it
  return *runtime;
}

}  // namespace zelvo
