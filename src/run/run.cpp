// Start-up: the shell with its facilities, the shared state, the command handler, then the
// application context built on its own thread, and the event loop.
#include "run/run.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/race_seam.hpp"

#include "base/pools.hpp"
#include "bridge/runtime.hpp"
#include "bridge/startup.hpp"
#include "commands/dispatch.hpp"
#include "commands/shared_state.hpp"
#include "disk/walk_budget.hpp"
#include "shell/context.hpp"
#include "shell/shell.hpp"

namespace zelvo {

#ifdef ZELVO_AUTOMATION
namespace {

// A test names a path and a folder holding two pipes: the first time a move of that path is about
// to rename it (ZELVO_TEST_PAUSE_BEFORE_RENAME), or has just renamed it and not yet compared what
// arrived (ZELVO_TEST_PAUSE_AFTER_RENAME), the application says so through "reached" and waits for
// a byte on "go", so the test makes its change at exactly that moment instead of racing for it.
void pause_at_renames_for_tests() {
  const char* before = std::getenv("ZELVO_TEST_PAUSE_BEFORE_RENAME");
  const char* after = std::getenv("ZELVO_TEST_PAUSE_AFTER_RENAME");
  const char* pipes = std::getenv("ZELVO_TEST_PAUSE_PIPES");
  if ((!before || !*before) && (!after || !*after)) return;
  if (!pipes || !*pipes) return;
  static const std::string at_before = before ? before : "", at_after = after ? after : "", folder = pipes;
  static std::atomic<bool> before_done{false}, after_done{false};
  race_seam::hook = [](race_seam::At where, std::string_view what) {
    std::atomic<bool>* done = nullptr;
    if (where == race_seam::At::kBeforeRename && !at_before.empty() && what == at_before) done = &before_done;
    if (where == race_seam::At::kAfterRename && !at_after.empty() && what == at_after) done = &after_done;
    if (!done || done->exchange(true)) return;
    if (const int fd = ::open((folder + "/reached").c_str(), O_WRONLY | O_CLOEXEC); fd >= 0) {
      (void)!::write(fd, "r", 1);
      ::close(fd);
    }
    if (const int fd = ::open((folder + "/go").c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
      char c;
      (void)!::read(fd, &c, 1);
      ::close(fd);
    }
  };
}

}  // namespace
#endif

void run() {
  // Before any pool makes its first thread: the cap leaves room for all of them at once.
  pools::set_thread_cap();
  ShellOptions options;
#ifdef ZELVO_AUTOMATION
  options.automation = true;
#endif
  Shell shell(options);
  shell.add_opener();
  shell.add_dialogs();

  // Owned for the whole run; the process ends with them.
  auto* state = new SharedState();
#ifdef ZELVO_AUTOMATION
  pause_at_renames_for_tests();
  // A test names a folder that stands for the file system's root where the application folders
  // and the system Library lie; the home folder stays the one home_dir finds.
  if (const char* root = std::getenv("ZELVO_TEST_APP_FOLDERS"); root && *root) {
    state->app_places = [root = std::string(root)] {
      AppPlaces places = AppPlaces::system();
      places.applications = root + "/Applications";
      places.system_applications = root + "/System/Applications";
      places.core_services = root + "/System/Library/CoreServices";
      places.library = root + "/Library";
      return places;
    };
  }
  // And a folder that stands for /sys/class/power_supply, so a driver's figures can be made up.
  if (const char* supplies = std::getenv("ZELVO_TEST_POWER_SUPPLY"); supplies && *supplies) {
    state->read_battery = [folder = std::string(supplies)]() -> std::optional<BatteryStats> {
      auto battery = battery_dictionary_from_sysfs(folder);
      if (!battery) return std::nullopt;
      return battery_from(*battery);
    };
  }
#endif
  shell.set_command_handler(CommandHandler(command_table(), *state));
  // Off the page's way, so the first scan or search does not wait for them to be made.
  asio::post(Runtime::get().blocking(), [] { walking::start_walk_threads(); });

  std::optional<AppContext> context;
  build_on_startup_thread([&context] { context.emplace(build_context(embedded_page_files())); });
  shell.run(*context);
}

}  // namespace zelvo
