#pragma once
// The web-view shell: one window whose whole interface is the embedded page, the page's scheme,
// the command bridge and the shell's own facilities. The only code that touches GTK or WebKit.
#include <functional>

#include "bridge/call.hpp"
#include "shell/context.hpp"

namespace zelvo {

struct ShellOptions {
  // Lets WebKitWebDriver drive the window, and lets a test script the native dialogs' answers.
  bool automation = false;
};

class Shell {
 public:
  using Handler = std::function<bool(Call&)>;

  explicit Shell(ShellOptions options) : options_(options) {}

  void add_opener() { opener_ = true; }
  void add_dialogs() { dialogs_ = true; }
  // Takes every call not addressed to a facility; false means the name is unknown.
  void set_command_handler(Handler handler) { handler_ = std::move(handler); }

  // Opens the window and runs the event loop; the process ends with it, with status 0. Ends
  // with status 101 when the shell cannot start (no display).
  [[noreturn]] void run(const AppContext& context);

 private:
  ShellOptions options_;
  bool opener_ = false;
  bool dialogs_ = false;
  Handler handler_;
};

}  // namespace zelvo
