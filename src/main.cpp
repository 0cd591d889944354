/*
 * Answers the command line itself when it asks for no start, printing its output and errors;
 * otherwise raises the descriptor limit, then runs.
 */
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/fd.hpp"
#include "run/command_line.hpp"
#include "run/run.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (const auto line = zelvo::read_command_line(args); !line.start) {
    std::fputs(line.out.c_str(), stdout);
    std::fputs(line.err.c_str(), stderr);
    return line.status;
  }
  zelvo::raise_descriptor_limit();
  zelvo::run();
}
