// Start-up: the shell with its facilities, the shared state, the command handler, then the
// application context built on its own thread, and the event loop.
#include "run/run.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/race_seam.hpp"

#include "base/paths.hpp"
#include "base/pools.hpp"
#include "bridge/runtime.hpp"
#include "bridge/startup.hpp"
#include "commands/dispatch.hpp"
#include "commands/shared_state.hpp"
#include "disk/walk_budget.hpp"
#include "platform/session_bus.hpp"
#include "platform/volume.hpp"
#include "shell/context.hpp"
#include "shell/shell.hpp"

namespace zelvo {
namespace {

// How long the session bus has to say its first word. An ordinary one does so within a
// millisecond; the window is still up within a few seconds when it never does.
constexpr std::chrono::milliseconds kBusWait{3000};

// A session bus that takes connections and never answers would hold the toolkit's start for
// good: then the run goes without it (local files only, no accessibility bridge, no portals),
// and every later connection fails at once instead of waiting. Before any other thread starts,
// since it changes the environment.
void leave_out_a_silent_session_bus() {
  if (session_bus::probe(kBusWait) != session_bus::Heard::silent) return;
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::fprintf(stderr,
               "the session bus (%s) did not answer within %lld s: running without it (local files only, no "
               "accessibility bridge, no portals)\n",
               address ? address : "", static_cast<long long>(kBusWait.count() / 1000));
  std::fflush(stderr);
  ::setenv("GIO_USE_VFS", "local", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  ::setenv("GTK_USE_PORTAL", "0", 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// Whether files can be made in `folder`: a folder of our own made there, a page written into it,
// both removed again. A missing, read-only or full folder, or one like /proc, fails.
std::optional<std::string> unusable_because(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return std::string("not an absolute path");
  std::string probe = join_path(folder, "corvel-probe-XXXXXX");
  if (!::mkdtemp(probe.data())) return std::string(std::strerror(errno));
  const std::string file = join_path(probe, "page");
  std::optional<std::string> why;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = std::strerror(errno);
  } else {
    static const char page[4096] = {};
    if (::write(fd, page, sizeof page) != static_cast<ssize_t>(sizeof page)) why = std::strerror(errno);
    ::close(fd);
    ::unlink(file.c_str());
  }
  ::rmdir(probe.c_str());
  return why;
}

// The toolkit and the web view make their temporary files in TMPDIR (the page's content filter is
// compiled there), and the window cannot open without them. When it cannot be used, the runtime
// folder, the cache folder or /tmp stands in for it, and standard error says so once. Before any
// other thread starts, since it changes the environment.
void use_a_usable_temporary_folder() {
  const char* set = std::getenv("TMPDIR");
  const std::string tmpdir = set && *set ? set : "/tmp";
  const auto why = unusable_because(tmpdir);
  if (!why) return;
  std::vector<std::string> instead;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) instead.emplace_back(runtime);
  if (const auto home = home_folder()) instead.push_back(xdg_base_folder(std::getenv("XDG_CACHE_HOME"), *home, ".cache"));
  instead.emplace_back("/tmp");
  instead.emplace_back("/var/tmp");
  for (const auto& folder : instead) {
    if (folder == tmpdir || unusable_because(folder)) continue;
    std::fprintf(stderr, "the temporary folder %s cannot be used (%s): temporary files go to %s instead\n",
                 tmpdir.c_str(), why->c_str(), folder.c_str());
    std::fflush(stderr);
    ::setenv("TMPDIR", folder.c_str(), 1);
    return;
  }
}

}  // namespace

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
  use_a_usable_temporary_folder();
  leave_out_a_silent_session_bus();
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
  // The volume's name is found once; here, so the page's first disk_stats does not wait for it.
  asio::post(Runtime::get().blocking(), [] { (void)root_volume_name(); });

  std::optional<AppContext> context;
  build_on_startup_thread([&context] { context.emplace(build_context(embedded_page_files())); });
  shell.run(*context);
}

}  // namespace zelvo
