#pragma once
// What the end-to-end tests need around the real application: a private X server, the app in its
// own process group, WebKitWebDriver, and a small WebDriver client. Every wait has a deadline and
// everything started is ended again.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {

using namespace std::chrono_literals;

// What a child does not get from `env` it gets from the harness, never from the caller: HOME, the
// XDG folders and the runtime folder inside a folder of the harness's own, and GSettings kept in
// memory, so no child writes into the real home (dconf, caches, logs).
struct Spawn {
  std::vector<std::string> argv;
  std::map<std::string, std::optional<std::string>> env;  // none: unset
  std::string log;                                       // standard output and error go here
  int keep_fd = -1;                                      // an inherited descriptor (Xvfb's -displayfd)
};

// Removes a folder when the test process ends in any way (a failed assertion, a library that
// calls exit, a kill), after the processes the harness started are ended; the folder's own mounts
// are taken away first. Folders that are gone by then are left alone. For what a test stages
// that must not outlive it; its own TempDir still removes it on the ordinary path.
class RemovedWhateverHappens {
 public:
  explicit RemovedWhateverHappens(std::string folder);
  ~RemovedWhateverHappens();
  RemovedWhateverHappens(const RemovedWhateverHappens&) = delete;
  RemovedWhateverHappens& operator=(const RemovedWhateverHappens&) = delete;

 private:
  std::string folder_;
};

// `dbus-run-session` with a bus whose settings lie in `folder` (the caller's own) and whose socket
// is in the abstract namespace, not in /tmp where a killed daemon leaves it behind, nor under a
// path that may be too long for a socket; followed by the program's argument vector.
std::vector<std::string> bus_session(const std::string& folder);

// A child in a process group of its own, ended with the whole group. The group is also ended
// when the test process ends without ending it.
class Process {
 public:
  explicit Process(const Spawn& spawn);
  ~Process() { stop(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // The wait status once the child has ended within the deadline.
  std::optional<int> wait(std::chrono::milliseconds deadline);
  void stop();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A free TCP port on the loopback interface.
int free_port();

// Xvfb on a display number it picks itself. In the suites' surroundings (ZELVO_TEST_ENV) the
// display and the server are noted in its `displays` file, whose leftover check then looks for the
// server, its socket and its lock file: X servers put them in /tmp whatever TMPDIR says.
class XServer {
 public:
  explicit XServer(const std::string& log);
  std::string display() const { return ":" + std::to_string(number_); }
  pid_t pid() const { return process_ ? process_->pid() : -1; }

 private:
  int number_ = -1;
  std::optional<Process> process_;
};

struct HttpAnswer {
  int status = 0;
  std::string body;
};

HttpAnswer http(int port, const std::string& method, const std::string& path, const std::string& body,
                std::chrono::seconds timeout = 30s);

class WebDriverError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WebDriver {
 public:
  // Waits for the driver to listen, then opens a session on the running application.
  WebDriver(int port, std::chrono::seconds deadline);
  ~WebDriver();

  Json command(const std::string& method, const std::string& path, const Json& body = Json::object());
  Json execute(const std::string& script, const Json& args = Json::array());
  Json execute_async(const std::string& script, const Json& args = Json::array());
  std::string url();
  void forget_session() { session_.clear(); }

 private:
  int port_;
  std::string session_;
};

// What is left of the test's own limit (ZELVO_TEST_TIMEOUT seconds from the start of the test
// program, which CTest starts for each test; 300 s without one), less a margin to report a failure
// and end what was started: the deadline of a wait for an event that a loaded machine only delays.
std::chrono::seconds left_of_test_limit();

// Polls `body` (a function body run in the page) until it returns a truthy value, which is
// returned; null or false once `deadline` has passed. Rounds stay shorter than the driver's script
// timeout, and the default deadline is long: the whole suite runs in parallel, and a loaded machine
// may take a while to start the app and answer a scan.
Json wait_in_page(WebDriver& wd, const std::string& body, std::chrono::seconds deadline = 90s);

// One call of a native command through the page's bridge, answered as the page's own bridge
// module reads it: {reply, value} when fulfilled, {rejectedWith, text} when rejected.
Json call_in_page(WebDriver& wd, const std::string& cmd, const Json& args = Json::object());

// The automation build of the application.
std::string automation_executable();

// The page's viewport as PNG bytes, through the driver.
std::string screenshot_png(WebDriver& wd);

std::string base64_decode(const std::string& text);


// screenshot_png written to `file`.
void screenshot(WebDriver& wd, const std::string& file);
// No window manager runs, so the keyboard focus follows the pointer: this moves it over the
// application's window.
void point_at_window(const std::string& display);

// Control plus a letter as a real key press through the X server, as a keyboard gives it
// (WebDriver's key actions go to the web view directly and never reach the window's shortcuts).
// The pointer is moved over the window first.
void press_with_control(const std::string& display, char letter);

// Where the top-level window named `title` lies on the screen and how large it is (its whole X
// window, the frame GTK draws included); none when there is no such window.
struct WindowBox {
  int x = 0, y = 0, width = 0, height = 0;
  // The window manager's frame around it (the window itself when none reparented it).
  int frame_width = 0, frame_height = 0;
};
std::optional<WindowBox> window_box(const std::string& display, const std::string& title);

// A real press of the first button at (x, y) on the screen, a move by (dx, dy) in small steps,
// and the release, through the X server as a mouse gives them. The button is held, the pointer
// nudged about the end point, until `arrived` says the drag took effect or `deadline` passes: the
// press reaches the window manager (or GTK) through the page and the shell, later on a busy
// machine, and only motion after that moves anything. Whether it arrived.
bool drag_pointer(const std::string& display, int x, int y, int dx, int dy, const std::function<bool()>& arrived,
                  std::chrono::seconds deadline = 30s);

// Two quick clicks of the first button at (x, y), as a double click.
void double_click(const std::string& display, int x, int y);

// The _NET_WM_ICON property of the top-level window named `title`: one image after another, each
// its width, its height and that many ARGB pixels, one value each. Empty when no such window
// carries one.
std::vector<std::uint32_t> window_icons(const std::string& display, const std::string& title);

// The X server's top-level windows: each one's name (title) and its WM_CLASS, the instance and
// class by which a desktop matches it to an application's entry.
struct TopLevel {
  std::string title, instance, class_name;
};
std::vector<TopLevel> top_level_windows(const std::string& display);

// While it lives, a small window of its own holds the X server's keyboard focus, as another
// program's window would; the application's window is left unfocused. Afterwards the focus
// follows the pointer again, which it puts over the application's window.
class FocusThief {
 public:
  explicit FocusThief(const std::string& display);
  ~FocusThief();
  FocusThief(const FocusThief&) = delete;
  FocusThief& operator=(const FocusThief&) = delete;

 private:
  void* x_ = nullptr;  // the Display, kept out of this header
  unsigned long window_ = 0;
};

// Whether a window manager has taken the screen (it announces itself on the root window) within
// the deadline; false at once when `wm` ends first.
bool wait_for_window_manager(const std::string& display, Process& wm, std::chrono::seconds deadline);

// The storage tests' home: a few folders and files well above the scan's 64 KiB floor, a folder
// of small notes that the scan prunes, and an empty Trash.
void write_fixture_home(const testing::TempDir& home);

// What a program of the desktop gets in the tests: the display, no bus or Wayland of the caller's,
// and HOME and the XDG folders inside `home`.
std::map<std::string, std::optional<std::string>> desktop_environment(const std::string& display,
                                                                     const std::string& home);

// One running application for a test: Xvfb, the automation build under a D-Bus session of its
// own with HOME and the XDG folders inside `home`, and WebKitWebDriver attached to it. Members end
// in reverse order: driver session, driver, app, X server, runtime folder.
struct AppSession {
  // `env` adds to or overrides the application's environment; `executable` is the automation
  // build unless given (a copy of it elsewhere, for what depends on where the program lies).
  AppSession(const std::string& home, const std::string& dialog_answers, const std::string& log_prefix,
             const std::map<std::string, std::optional<std::string>>& env = {}, const std::string& executable = {},
             bool window_manager = false);

  // The session's runtime folder, outside the home as a login session's is: without one the
  // desktop libraries put their sockets and flag files into the home's cache folder.
  testing::TempDir runtime;
  std::optional<XServer> x;
  std::optional<Process> wm;  // a window manager on the display, when asked for
  std::optional<Process> app;
  std::optional<Process> driver;
  std::optional<WebDriver> wd;
};

}  // namespace zelvo::e2e
