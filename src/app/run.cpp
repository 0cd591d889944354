// Start-up: the shell with its facilities, the shared state, the command handler, then the
// application context built on its own thread, and the event loop.
#include "app/run.hpp"

#include <optional>

#include "app/dispatch.hpp"
#include "app/shared_state.hpp"
#include "app/startup.hpp"
#include "shell/context.hpp"
#include "shell/shell.hpp"

namespace zelvo {

void run() {
  ShellOptions options;
#ifdef ZELVO_AUTOMATION
  options.automation = true;
#endif
  Shell shell(options);
  shell.add_opener();
  shell.add_dialogs();

  // Owned for the whole run; the process ends with them.
  auto* state = new SharedState();
  shell.set_command_handler(CommandHandler(command_table(), *state));

  std::optional<AppContext> context;
  build_on_startup_thread([&context] { context.emplace(build_context(embedded_page_files())); });
  shell.run(*context);
}

}  // namespace zelvo
