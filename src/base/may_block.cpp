#include "base/may_block.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace zelvo::may_block_detail {

void blocked_on_main_loop(const char* function) {
  // Written in one piece with no allocation: the process is about to end, maybe from anywhere.
  char line[256] = "a blocking function ran on the main loop's thread: ";
  std::strncat(line, function, sizeof line - std::strlen(line) - 2);
  std::strcat(line, "\n");
  [[maybe_unused]] auto written = ::write(STDERR_FILENO, line, std::strlen(line));
  std::abort();
}

}  // namespace zelvo::may_block_detail
