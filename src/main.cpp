#include "run/run.hpp"
#include "base/fd.hpp"

int main() {
  zelvo::raise_descriptor_limit();
  zelvo::run();
}
