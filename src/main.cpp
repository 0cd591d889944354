#include "base/fd.hpp"
#include "run/run.hpp"

int main() {
  zelvo::raise_descriptor_limit();
  zelvo::run();
}
