#include "app/run.hpp"
#include "platform/fd.hpp"

int main() {
  zelvo::raise_descriptor_limit();
  zelvo::run();
}
