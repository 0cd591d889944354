#pragma once
// What zelvo-widget-host's arguments ask for, decided before the plug-in is loaded or GTK starts:
// asking for help or the version, or a mistyped option, needs no display and opens no window.
#include <span>
#include <string>
#include <string_view>

namespace zelvo::widget_host {

struct HostOptions {
  std::string plugin;      // the plug-in to load
  std::string png_dir;     // when set, render PNG files into it and exit instead of showing windows
  std::string clock_file;  // when set, the time comes from this file (for tests)
};

struct HostCommandLine {
  bool start = true;  // go on with `options`; otherwise print and end with `status`
  int status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
  HostOptions options;
};

// `args` are the arguments after the program's name; `default_plugin` is where the plug-in lies
// when --plugin is not given. Read in order, as GLib's option parser does: the first that decides
// (help, version, or one not understood) is the one answered; an option given twice keeps the last.
HostCommandLine read_host_command_line(std::span<const std::string_view> args, std::string default_plugin);

}  // namespace zelvo::widget_host
