#include "run/command_line.hpp"

#include <utility>

namespace zelvo {
namespace {

// Worded and laid out as GLib's option parser prints them, so corvel reads like other GTK programs.
constexpr std::string_view kHelp =
    "Usage:\n"
    "  corvel [OPTION\xE2\x80\xA6]\n"
    "\n"
    "Zelvo shows where disk space goes and moves what you pick to the Trash, finds\n"
    "developer junk, uninstalls applications with their support files, and shows\n"
    "live readings of the machine.\n"
    "\n"
    "Help Options:\n"
    "  -h, --help       Show help options\n"
    "\n"
    "Application Options:\n"
    "  --version        Show the program's version and exit\n"
    "\n";

CommandLineOutcome finish(int status, std::string out, std::string err) {
  CommandLineOutcome outcome;
  outcome.start = false;
  outcome.status = status;
  outcome.out = std::move(out);
  outcome.err = std::move(err);
  return outcome;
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

CommandLineOutcome refuse(std::string_view what, std::string_view arg) {
  return finish(2, "", "corvel: " + std::string(what) + " " + shown(arg) + " (see 'corvel --help')\n");
}

}  // namespace

CommandLineOutcome read_command_line(std::span<const std::string_view> args) {
  bool options_ended = false;
  for (const std::string_view arg : args) {
    if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (!options_ended && (arg == "--help" || arg == "-h")) {
      return finish(0, std::string(kHelp), "");
    } else if (!options_ended && arg == "--version") {
      return finish(0, "corvel (Zelvo) " ZELVO_VERSION "\n", "");
    } else if (!options_ended && arg.size() > 1 && arg.front() == '-') {
      return refuse("Unknown option", arg);
    } else {
      // corvel opens nothing it is given; ignoring a name would look as if it had.
      return refuse("Unexpected argument", arg);
    }
  }
  return {};
}

}  // namespace zelvo
