#pragma once
// What corvel's arguments ask for, decided before GTK starts: asking for help or the version, or
// a mistyped option, needs no display and opens no window.
#include <span>
#include <string>
#include <string_view>

namespace zelvo {

struct CommandLineOutcome {
  bool start = true;  // start the application; otherwise print and end with `status`
  int status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

// `args` are the arguments after the program's name. Read in order, as GLib's option parser does:
// the first that decides (help, version, or one not understood) is the one answered.
CommandLineOutcome read_command_line(std::span<const std::string_view> args);

}  // namespace zelvo
