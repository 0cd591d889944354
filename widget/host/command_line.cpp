#include "host/command_line.hpp"

#include <optional>
#include <utility>

namespace zelvo::widget_host {
namespace {

// Worded and laid out as GLib's option parser prints them, so the host reads like other GTK
// programs. --clock is for tests and, like a hidden GLib option, not listed.
constexpr std::string_view kHelp =
    "Usage:\n"
    "  zelvo-widget-host [OPTION\xE2\x80\xA6]\n"
    "\n"
    "Shows the Zelvo desktop widget: processor, memory, network, disk and battery\n"
    "figures in a small and a medium window, read again five minutes after each\n"
    "reading.\n"
    "\n"
    "Help Options:\n"
    "  -h, --help         Show help options\n"
    "\n"
    "Application Options:\n"
    "  --png=DIR          Write each layout to a PNG file in DIR and exit\n"
    "  --plugin=PATH      Load the widget plug-in from PATH\n"
    "  --version          Show the program's version and exit\n"
    "\n";

HostCommandLine finish(int status, std::string out, std::string err) {
  HostCommandLine line;
  line.start = false;
  line.status = status;
  line.out = std::move(out);
  line.err = std::move(err);
  return line;
}

// An argument as it is shown in the one line that names it: control characters written as
// escapes, so a newline cannot make a second line nor an escape sequence reach the terminal.
std::string shown(std::string_view arg) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : arg) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

HostCommandLine refuse(std::string_view what, std::string_view arg) {
  return finish(2, "",
                "zelvo-widget-host: " + std::string(what) + " " + shown(arg) + " (see 'zelvo-widget-host --help')\n");
}

}  // namespace

HostCommandLine read_host_command_line(std::span<const std::string_view> args, std::string default_plugin) {
  HostCommandLine line;
  line.options.plugin = std::move(default_plugin);
  const struct {
    std::string_view name;
    std::string HostOptions::* field;
  } valued[] = {{"--png", &HostOptions::png_dir}, {"--plugin", &HostOptions::plugin}, {"--clock", &HostOptions::clock_file}};
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (options_ended) return refuse("Unexpected argument", arg);
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") return finish(0, std::string(kHelp), "");
    if (arg == "--version") return finish(0, "zelvo-widget-host (Zelvo) " ZELVO_VERSION "\n", "");
    bool known = false;
    for (const auto& option : valued) {
      std::optional<std::string_view> value;
      if (arg == option.name) {
        if (i + 1 < args.size()) value = args[++i];
      } else if (arg.starts_with(option.name) && arg.size() > option.name.size() && arg[option.name.size()] == '=') {
        value = arg.substr(option.name.size() + 1);
      } else {
        continue;
      }
      // An empty value would read as the option not given: --png "" would open windows.
      if (!value || value->empty()) return refuse("Missing argument for", option.name);
      line.options.*option.field = std::string(*value);
      known = true;
      break;
    }
    if (known) continue;
    if (arg.size() > 1 && arg.front() == '-') return refuse("Unknown option", arg);
    return refuse("Unexpected argument", arg);
  }
  return line;
}

}  // namespace zelvo::widget_host
