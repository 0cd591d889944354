#include "e2e/harness.hpp"

#include <fstream>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "base/text.hpp"
#include "support/abstract_socket.hpp"

namespace zelvo::e2e {

namespace {

// Ends the process groups the harness started and removes the folders it was given once the test
// process is gone, however it went: a process of its own, outside the test's process tree (a
// runner that kills that tree on a timeout does not reach it) and its session (nor does an
// interrupt from the terminal), that hears the end as the closing of its connection.
class Guard {
 public:
  static Guard& instance() {
    static Guard guard;
    return guard;
  }
  void send(char op, const std::string& what) {
    if (fd_ < 0) return;
    std::string message(1, op);
    const auto size = static_cast<std::uint32_t>(what.size());
    message.append(reinterpret_cast<const char*>(&size), sizeof size);
    message += what;
    for (std::size_t at = 0; at < message.size();) {
      // Should the guard be gone, no SIGPIPE: the test goes on unguarded.
      const ssize_t n = ::send(fd_, message.data() + at, message.size() - at, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }

 private:
  Guard() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    const pid_t middle = ::fork();
    if (middle < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return;
    }
    if (middle == 0) {
      ::setsid();
      if (::fork() == 0) watch(fds[0], fds[1]);
      ::_exit(0);
    }
    ::close(fds[0]);
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    fd_ = fds[1];
  }

  // Never returns; never runs the test process's exit handlers (its TempDirs are not its own).
  [[noreturn]] static void watch(int in, int out) {
    ::close(out);
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    ::dup2(in, 3);
    ::close_range(4, ~0U, 0);
    std::set<pid_t> groups;
    std::set<std::string> folders;
    auto read_exactly = [](void* to, std::size_t size) {
      auto* p = static_cast<char*>(to);
      for (std::size_t at = 0; at < size;) {
        const ssize_t n = ::read(3, p + at, size - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
      }
      return true;
    };
    for (;;) {
      char op = 0;
      std::uint32_t size = 0;
      if (!read_exactly(&op, 1) || !read_exactly(&size, sizeof size)) break;
      std::string what(size, '\0');
      if (!read_exactly(what.data(), size)) break;
      if (op == 'G') groups.insert(std::stoi(what));
      if (op == 'g') groups.erase(std::stoi(what));
      if (op == 'D') folders.insert(what);
      if (op == 'd') folders.erase(what);
    }
    for (const pid_t g : groups) ::kill(-g, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + 3s;
    auto alive = [&] {
      for (const pid_t g : groups) {
        if (::kill(-g, 0) == 0) return true;
      }
      return false;
    };
    while (alive() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    for (const pid_t g : groups) ::kill(-g, SIGKILL);
    for (const auto& folder : folders) remove_with_mounts(folder);
    ::_exit(0);
  }

  // The folder's mounts first, deepest first, so nothing is removed on a file system that is not
  // the folder's own and the mount points themselves can go.
  static void remove_with_mounts(const std::string& folder) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) return;
    std::vector<std::string> mounts;
    std::ifstream table("/proc/self/mounts");
    for (std::string line; std::getline(table, line);) {
      std::istringstream fields(line);
      std::string source, at;
      fields >> source >> at;
      std::string point;  // octal escapes as the kernel writes them
      for (std::size_t i = 0; i < at.size(); ++i) {
        if (at[i] == '\\' && i + 3 < at.size()) {
          point.push_back(static_cast<char>(std::stoi(at.substr(i + 1, 3), nullptr, 8)));
          i += 3;
        } else {
          point.push_back(at[i]);
        }
      }
      if (point.starts_with(folder + "/")) mounts.push_back(point);
    }
    std::sort(mounts.rbegin(), mounts.rend());
    for (const auto& m : mounts) ::umount2(m.c_str(), MNT_DETACH);
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
    }
    std::filesystem::remove_all(folder, ec);
  }

  int fd_ = -1;
};

// Started before main, while the process has one thread: the guard's side of the fork may then
// use anything.
[[maybe_unused]] const bool kGuarded = (Guard::instance(), true);

const auto kProgramStart = std::chrono::steady_clock::now();

// HOME, the XDG folders and a runtime folder of the harness's own, for the children it starts.
struct OwnFolders {
  testing::TempDir root;
  RemovedWhateverHappens removed{root.path()};
  std::string home = root.mkdir("home");
  std::string runtime = root.mkdir("runtime");
  OwnFolders() { ::chmod(runtime.c_str(), 0700); }
};

const OwnFolders& own_folders() {
  static OwnFolders folders;
  return folders;
}

}  // namespace
}  // namespace zelvo::e2e

// Every test program carries the test Trash (tests/support/test_trash), the benchmarks that use
// the harness do not: a weak reference, present only where it is linked.
namespace zelvo::testing {
[[gnu::weak]] const std::string& test_trash_root();
}  // namespace zelvo::testing

namespace zelvo::e2e {
namespace {

// The test Trash's folder, made before main, goes too when a test is killed.
[[maybe_unused]] const RemovedWhateverHappens kTestTrashRemoved{&testing::test_trash_root != nullptr
                                                                      ? testing::test_trash_root()
                                                                      : std::string()};

}  // namespace

RemovedWhateverHappens::RemovedWhateverHappens(std::string folder) : folder_(std::move(folder)) {
  if (!folder_.empty()) Guard::instance().send('D', folder_);
}

RemovedWhateverHappens::~RemovedWhateverHappens() {
  if (!folder_.empty()) Guard::instance().send('d', folder_);
}

std::vector<std::string> bus_session(const std::string& folder) {
  // The session bus's own settings, with the socket moved out of /tmp; one file a bus, since each
  // listens at a name of its own and several may share the folder.
  const std::string name = testing::unique_socket_name();
  const std::string config = folder + "/" + name + ".conf";
  std::ofstream(config, std::ios::trunc)
      << "<busconfig><type>session</type><keep_umask/><listen>unix:abstract=" << name
      << "</listen><auth>EXTERNAL</auth><standard_session_servicedirs/><policy context=\"default\">"
         "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
         "</policy></busconfig>\n";
  return {"dbus-run-session", "--config-file=" + config, "--"};
}

Process::Process(const Spawn& spawn) {
  // The group's members outlive their leader; as their subreaper the test can still reap them
  // (here PID 1 never does).
  static const bool subreaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)subreaper;
  std::vector<char*> argv;
  for (const auto& a : spawn.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const OwnFolders& own = own_folders();
  auto env = spawn.env;
  for (const auto& [name, value] : std::map<std::string, std::string>{
           {"HOME", own.home},
           {"XDG_CACHE_HOME", own.home + "/.cache"},
           {"XDG_CONFIG_HOME", own.home + "/.config"},
           {"XDG_DATA_HOME", own.home + "/.local/share"},
           {"XDG_STATE_HOME", own.home + "/.local/state"},
           {"XDG_RUNTIME_DIR", own.runtime},
           {"GSETTINGS_BACKEND", "memory"}}) {
    env.try_emplace(name, value);
  }
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    ::setpgid(0, 0);
    for (const auto& [name, value] : env) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    if (!spawn.log.empty()) {
      int out = ::open(spawn.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
    }
    if (spawn.keep_fd >= 0) ::fcntl(spawn.keep_fd, F_SETFD, 0);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);
  Guard::instance().send('G', std::to_string(pid_));
}

std::optional<int> Process::wait(std::chrono::milliseconds deadline) {
  if (status_ || pid_ < 0) return status_;
  auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      status_ = status;
      return status_;
    }
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

void Process::stop() {
  if (pid_ < 0) return;
  // The whole group: the application runs under dbus-run-session with WebKit's helpers beside it.
  ::kill(-pid_, SIGTERM);
  if (!wait(3s)) {
    ::kill(-pid_, SIGKILL);
    wait(3s);
  }
  ::kill(-pid_, SIGKILL);  // whatever of the group outlived its leader
  // Only this group's processes: another Process may still be running.
  auto end = std::chrono::steady_clock::now() + 3s;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(-pid_, &status, WNOHANG);
    if (r > 0) continue;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || std::chrono::steady_clock::now() >= end) break;  // ECHILD: none left
    std::this_thread::sleep_for(20ms);
  }
  Guard::instance().send('g', std::to_string(pid_));
  pid_ = -1;
}

int free_port() {
  // Below the range the system hands out for outgoing connections and for port 0 (32768 and up
  // here), at random: a port asked of the system is free now but is as likely as any other to be
  // handed to another test's connection before the program here binds it.
  static std::mt19937 pick{std::random_device{}()};
  std::uniform_int_distribution<int> ports(20000, 32000);
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int port = ports(pick);
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    if (free) return port;
  }
  throw std::runtime_error("no free port");
}

XServer::XServer(const std::string& log) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  process_.emplace(Spawn{{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1400x900x24", "-nolisten",
                          "tcp"},
                         {},
                         log,
                         fds[1]});
  ::close(fds[1]);
  std::string got;
  pollfd p{fds[0], POLLIN, 0};
  auto end = std::chrono::steady_clock::now() + 20s;
  while (got.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    if (::poll(&p, 1, 200) > 0) {
      char buf[32];
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fds[0]);
  if (got.find('\n') == std::string::npos) throw std::runtime_error("Xvfb did not report its display");
  number_ = std::stoi(got);
  if (const char* env = std::getenv("ZELVO_TEST_ENV"); env && *env) {
    // One short write to a file opened for appending: the lines of tests running at once never mix.
    const std::string line = std::to_string(number_) + " " + std::to_string(process_->pid()) + "\n";
    const int fd = ::open((std::string(env) + "/displays").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      (void)!::write(fd, line.data(), line.size());
      ::close(fd);
    }
  }
}

namespace {

int connect_loopback(int port, std::chrono::seconds timeout) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  timeval tv{static_cast<time_t>(timeout.count()), 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

std::string dechunk(const std::string& body) {
  std::string out;
  std::size_t at = 0;
  while (at < body.size()) {
    std::size_t eol = body.find("\r\n", at);
    if (eol == std::string::npos) break;
    std::size_t size = std::stoul(body.substr(at, eol - at), nullptr, 16);
    if (size == 0) break;
    out += body.substr(eol + 2, size);
    at = eol + 2 + size + 2;
  }
  return out;
}

}  // namespace

HttpAnswer http(int port, const std::string& method, const std::string& path, const std::string& body,
                std::chrono::seconds timeout) {
  int s = connect_loopback(port, timeout);
  if (s < 0) throw WebDriverError("cannot connect to port " + std::to_string(port));
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  for (std::size_t sent = 0; sent < request.size();) {
    ssize_t n = ::send(s, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      ::close(s);
      throw WebDriverError("cannot send to port " + std::to_string(port));
    }
    sent += static_cast<std::size_t>(n);
  }
  std::string raw;
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(s);
      throw WebDriverError(method + " " + path + ": no answer in time");
    }
    if (n == 0) break;
    raw.append(buf, static_cast<std::size_t>(n));
  }
  ::close(s);
  std::size_t head_end = raw.find("\r\n\r\n");
  if (raw.size() < 12 || head_end == std::string::npos) throw WebDriverError(method + " " + path + ": no HTTP answer");
  HttpAnswer a;
  a.status = std::stoi(raw.substr(9, 3));
  std::string head = raw.substr(0, head_end);
  for (auto& c : head) c = ascii_lower(c);
  a.body = raw.substr(head_end + 4);
  if (head.find("transfer-encoding: chunked") != std::string::npos) a.body = dechunk(a.body);
  return a;
}

WebDriver::WebDriver(int port, std::chrono::seconds deadline) : port_(port) {
  auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    try {
      if (http(port_, "GET", "/status", "", 5s).status == 200) break;
    } catch (const WebDriverError&) {
    }
    if (std::chrono::steady_clock::now() >= end) throw WebDriverError("WebKitWebDriver did not start");
    std::this_thread::sleep_for(100ms);
  }
  // The application may still be bringing up its inspector server: retry until the deadline.
  for (;;) {
    auto a = http(port_, "POST", "/session", json_text({{"capabilities", {{"alwaysMatch", Json::object()}}}}), 30s);
    Json j = Json::parse(a.body, nullptr, false);
    if (a.status == 200 && j.is_object() && j["value"].contains("sessionId")) {
      session_ = j["value"]["sessionId"].get<std::string>();
      // A command on a loaded machine may take longer than the driver's 30 s for a script; a call
      // that never answers still fails, later, named.
      command("POST", "/timeouts", {{"script", 90000}});
      return;
    }
    if (std::chrono::steady_clock::now() >= end) throw WebDriverError("no session: " + a.body);
    std::this_thread::sleep_for(250ms);
  }
}

WebDriver::~WebDriver() {
  if (session_.empty()) return;
  try {
    http(port_, "DELETE", "/session/" + session_, "", 5s);
  } catch (const WebDriverError&) {
  }
}

Json WebDriver::command(const std::string& method, const std::string& path, const Json& body) {
  auto a = http(port_, method, "/session/" + session_ + path, method == "GET" ? "" : json_text(body));
  Json j = Json::parse(a.body, nullptr, false);
  if (a.status != 200 || !j.is_object()) throw WebDriverError(method + " " + path + ": " + a.body);
  return j["value"];
}

Json WebDriver::execute(const std::string& script, const Json& args) {
  return command("POST", "/execute/sync", {{"script", script}, {"args", args}});
}

Json WebDriver::execute_async(const std::string& script, const Json& args) {
  return command("POST", "/execute/async", {{"script", script}, {"args", args}});
}

std::string WebDriver::url() { return command("GET", "/url").get<std::string>(); }

void screenshot(WebDriver& wd, const std::string& file) { std::ofstream(file, std::ios::binary) << screenshot_png(wd); }

std::string base64_decode(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  int bits = 0, acc = 0;
  for (char c : text) {
    int v = value(c);
    if (v < 0) continue;
    acc = (acc << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xff));
    }
  }
  return out;
}

namespace {
// Xlib's own handler ends the process on any error, and a window that closes while its name is
// read gives one (BadWindow): an error leaves the request's answer empty and the test goes on.
int note_x_error(Display*, XErrorEvent*) { return 0; }

Display* open_display(const std::string& display) {
  static const auto previous = XSetErrorHandler(note_x_error);
  (void)previous;
  Display* x = XOpenDisplay(display.c_str());
  if (!x) throw std::runtime_error("cannot open display " + display);
  return x;
}

// Over the application's window, which opens at the screen's top left corner.
void point_at_window(Display* x) { XTestFakeMotionEvent(x, DefaultScreen(x), 600, 400, CurrentTime); }
}  // namespace

void point_at_window(const std::string& display) {
  Display* x = open_display(display);
  point_at_window(x);
  XCloseDisplay(x);
}

void press_with_control(const std::string& display, char letter) {
  Display* x = open_display(display);
  point_at_window(x);
  KeyCode control = XKeysymToKeycode(x, XK_Control_L);
  KeyCode code = XKeysymToKeycode(x, XStringToKeysym(std::string(1, letter).c_str()));
  XTestFakeKeyEvent(x, control, True, CurrentTime);
  XTestFakeKeyEvent(x, code, True, CurrentTime);
  XTestFakeKeyEvent(x, code, False, CurrentTime);
  XTestFakeKeyEvent(x, control, False, CurrentTime);
  XFlush(x);
  XCloseDisplay(x);
}

namespace {
// The viewable window named `title` under `parent`, depth first.
Window find_named(Display* x, Window parent, const std::string& title) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(x, parent, &root, &up, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    bool named = XFetchName(x, children[i], &name) && name && title == name;
    if (name) XFree(name);
    XWindowAttributes a{};
    if (named && XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable) found = children[i];
    if (!found) found = find_named(x, children[i], title);
  }
  if (children) XFree(children);
  return found;
}
}  // namespace

std::optional<WindowBox> window_box(const std::string& display, const std::string& title) {
  Display* x = open_display(display);
  std::optional<WindowBox> found;
  Window root = DefaultRootWindow(x);
  if (Window w = find_named(x, root, title)) {
    XWindowAttributes a{};
    XGetWindowAttributes(x, w, &a);
    int at_x = 0, at_y = 0;
    Window child = 0;
    XTranslateCoordinates(x, w, root, 0, 0, &at_x, &at_y, &child);
    found = WindowBox{at_x, at_y, a.width, a.height, a.width, a.height};
    // Up to the child of the root: the frame a window manager put around it.
    for (Window cur = w;;) {
      Window r = 0, parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(x, cur, &r, &parent, &children, &count)) break;
      if (children) XFree(children);
      if (parent == root || parent == 0) {
        XWindowAttributes f{};
        XGetWindowAttributes(x, cur, &f);
        found->frame_width = f.width;
        found->frame_height = f.height;
        break;
      }
      cur = parent;
    }
  }
  XCloseDisplay(x);
  return found;
}

void double_click(const std::string& display, int x0, int y0) {
  Display* x = open_display(display);
  XTestFakeMotionEvent(x, DefaultScreen(x), x0, y0, CurrentTime);
  XSync(x, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  XCloseDisplay(x);
}

bool drag_pointer(const std::string& display, int x0, int y0, int dx, int dy, const std::function<bool()>& arrived,
                  std::chrono::seconds deadline) {
  Display* x = open_display(display);
  const int screen = DefaultScreen(x);
  auto move = [&](int to_x, int to_y) {
    XTestFakeMotionEvent(x, screen, to_x, to_y, CurrentTime);
    XSync(x, False);
  };
  move(x0, y0);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XSync(x, False);
  constexpr int kSteps = 20;
  for (int i = 1; i <= kSteps; ++i) {
    move(x0 + dx * i / kSteps, y0 + dy * i / kSteps);
    std::this_thread::sleep_for(10ms);
  }
  // Whoever takes the drag moves the window by the pointer's way from the press, from its next
  // motion on: one pixel off and back, until the window answers.
  bool done = false;
  for (const auto end = std::chrono::steady_clock::now() + deadline;;) {
    done = arrived();
    if (done || std::chrono::steady_clock::now() >= end) break;
    move(x0 + dx + 1, y0 + dy);
    move(x0 + dx, y0 + dy);
    std::this_thread::sleep_for(50ms);
  }
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XSync(x, False);
  XCloseDisplay(x);
  return done;
}

std::vector<std::uint32_t> window_icons(const std::string& display, const std::string& title) {
  Display* x = open_display(display);
  Atom icon = XInternAtom(x, "_NET_WM_ICON", False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<std::uint32_t> found;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && found.empty(); ++i) {
      char* name = nullptr;
      bool named = XFetchName(x, children[i], &name) && name && title == name;
      if (name) XFree(name);
      if (!named) continue;
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(x, children[i], icon, 0, 1 << 24, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) == Success &&
          data && format == 32) {
        // Xlib hands 32-bit items as longs, which the writer may have sign-extended.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long k = 0; k < items; ++k) found.push_back(static_cast<std::uint32_t>(values[k] & 0xffffffffu));
      }
      if (data) XFree(data);
    }
    if (children) XFree(children);
  }
  XCloseDisplay(x);
  return found;
}

std::vector<TopLevel> top_level_windows(const std::string& display) {
  Display* x = open_display(display);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<TopLevel> found;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      TopLevel w;
      char* name = nullptr;
      if (XFetchName(x, children[i], &name) && name) w.title = name;
      if (name) XFree(name);
      XClassHint hint{};
      if (XGetClassHint(x, children[i], &hint)) {
        if (hint.res_name) w.instance = hint.res_name;
        if (hint.res_class) w.class_name = hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
      }
      if (!w.title.empty() || !w.class_name.empty()) found.push_back(std::move(w));
    }
    if (children) XFree(children);
  }
  XCloseDisplay(x);
  return found;
}

FocusThief::FocusThief(const std::string& display) {
  Display* x = open_display(display);
  Window w = XCreateSimpleWindow(x, DefaultRootWindow(x), 1380, 880, 10, 10, 0, 0, 0);
  XMapRaised(x, w);
  XSync(x, False);
  // Mapping takes a moment even without a window manager; focusing an unviewable window fails.
  for (int i = 0; i < 100; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable) break;
    std::this_thread::sleep_for(10ms);
  }
  XSetInputFocus(x, w, RevertToPointerRoot, CurrentTime);
  XSync(x, False);
  x_ = x;
  window_ = w;
}

FocusThief::~FocusThief() {
  auto* x = static_cast<Display*>(x_);
  point_at_window(x);
  XSetInputFocus(x, PointerRoot, RevertToPointerRoot, CurrentTime);
  XDestroyWindow(x, window_);
  XCloseDisplay(x);
}

bool wait_for_window_manager(const std::string& display, Process& wm, std::chrono::seconds deadline) {
  Display* x = open_display(display);
  const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  bool up = false;
  for (const auto end = std::chrono::steady_clock::now() + deadline; !up && std::chrono::steady_clock::now() < end;) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    up = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                            &data) == Success &&
         data && items == 1;
    if (data) XFree(data);
    if (!up) {
      if (wm.wait(0ms)) break;  // ended without taking the screen
      std::this_thread::sleep_for(50ms);
    }
  }
  XCloseDisplay(x);
  return up;
}

void write_fixture_home(const testing::TempDir& home) {
  home.write("Videos/holiday.mkv", std::string(6 << 20, 'v'));
  home.write("Videos/trailer.mp4", std::string(3 << 20, 'v'));
  home.write("Downloads/installer.iso", std::string(4 << 20, 'd'));
  home.write("Documents/report.pdf", std::string(1 << 20, 'p'));
  home.write("Old backup.zip", std::string(2 << 20, 'z'));
  for (int i = 0; i < 30; ++i) home.write("Notes/note-" + std::to_string(i) + ".txt", std::string(8 << 10, 'n'));
  home.mkdir(".local/share/Trash");
}

namespace {
// Polls the probe in the page until it gives a truthy value, for at most 10 s. The probe is part
// of the script's own text: the page's policy refuses strings evaluated as code.
std::string until_script(const std::string& body) {
  return "const probe = function () {\n" + body + R"JS(
};
const done = arguments[0];
const end = Date.now() + 10000;
(function poll() {
  let got;
  try { got = probe(); } catch (e) { got = null; }
  if (got || Date.now() > end) done(got ?? null);
  else setTimeout(poll, 100);
})();
)JS";
}
}  // namespace

std::chrono::seconds left_of_test_limit() {
  std::chrono::seconds limit = 300s;
  if (const char* env = std::getenv("ZELVO_TEST_TIMEOUT"); env && *env) limit = std::chrono::seconds(std::atoi(env));
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(kProgramStart + limit - 20s -
                                                                     std::chrono::steady_clock::now());
  return std::max(left, 0s);
}

Json wait_in_page(WebDriver& wd, const std::string& body, std::chrono::seconds deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  const std::string script = until_script(body);
  Json got;
  do {
    got = wd.execute_async(script);
    if (!got.is_null() && got != false) return got;
  } while (std::chrono::steady_clock::now() < end);
  return got;
}

namespace {
// The page's own bridge module turns the answer into a resolved value or a rejection with the
// bare error text, as done here.
constexpr const char* kCall = R"JS(
const [cmd, args, done] = arguments;
window.webkit.messageHandlers.zelvo.postMessage(JSON.stringify({ cmd, args }))
  .then((reply) => {
    const envelope = JSON.parse(reply);
    if (envelope.ok) done({ reply, value: envelope.value });
    else throw envelope.error;
  })
  .catch((e) => done({ rejectedWith: typeof e, text: typeof e === 'string' ? e : String(e) }));
)JS";
}  // namespace

Json call_in_page(WebDriver& wd, const std::string& cmd, const Json& args) {
  const auto start = std::chrono::steady_clock::now();
  try {
    return wd.execute_async(kCall, {cmd, args});
  } catch (const WebDriverError& e) {
    // Said with the command: a driver's timeout alone does not tell which call was slow.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    throw WebDriverError("the call of " + cmd + " " + json_text(args) + " had no answer after " +
                         std::to_string(took.count()) + " ms: " + e.what());
  }
}

std::string automation_executable() { return ZELVO_CORVEL_AUTOMATION; }

std::string screenshot_png(WebDriver& wd) {
  // Without compositing the driver's screenshot waits for the view's next update, which a page at
  // rest never sends: one pixel that no one can see is repainted once the request is under way.
  wd.execute(R"JS(
    setTimeout(() => {
      const dot = document.createElement('div');
      dot.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;background:rgba(0,0,0,0.001)';
      document.body.append(dot);
      requestAnimationFrame(() => requestAnimationFrame(() => dot.remove()));
    }, 200);
    return true;)JS");
  return base64_decode(wd.command("GET", "/screenshot").get<std::string>());
}

std::map<std::string, std::optional<std::string>> desktop_environment(const std::string& display,
                                                                     const std::string& home) {
  return {{"DISPLAY", display},
          {"WAYLAND_DISPLAY", std::nullopt},
          {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
          {"HOME", home},
          {"XDG_CACHE_HOME", home + "/.cache"},
          {"XDG_DATA_HOME", home + "/.local/share"},
          {"XDG_CONFIG_HOME", home + "/.config"},
          {"NO_AT_BRIDGE", "1"}};
}

AppSession::AppSession(const std::string& home, const std::string& dialog_answers, const std::string& log_prefix,
                       const std::map<std::string, std::optional<std::string>>& env, const std::string& executable,
                       bool window_manager) {
  using namespace std::chrono_literals;
  x.emplace(log_prefix + "-xvfb.log");
  if (window_manager) {
    // Its settings, cache and log in the session's folder, whatever the caller's XDG values say.
    const std::string& own = runtime.path();
    wm.emplace(Spawn{{"openbox", "--sm-disable"},
                     {{"DISPLAY", x->display()},
                      {"HOME", own},
                      {"XDG_CACHE_HOME", own + "/.cache"},
                      {"XDG_CONFIG_HOME", own + "/.config"},
                      {"XDG_DATA_HOME", own + "/.local/share"},
                      {"XDG_STATE_HOME", own + "/.local/state"}},
                     log_prefix + "-wm.log"});
    if (!wait_for_window_manager(x->display(), *wm, 60s)) throw std::runtime_error("the window manager did not start");
  }
  const std::string app_log = log_prefix + "-app.log";
  // The port is free when picked, but another test may bind it before the application does.
  const auto lost_port = [&] {
    std::ifstream in(app_log);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return text.find("Failed to start remote inspector server") != std::string::npos;
  };
  for (int attempt = 1;; ++attempt) {
    int inspector = free_port();
    Spawn app_spawn{bus_session(runtime.path()), desktop_environment(x->display(), home), app_log};
    app_spawn.argv.push_back(executable.empty() ? automation_executable() : executable);
    app_spawn.env["XDG_RUNTIME_DIR"] = runtime.path();
    app_spawn.env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(inspector);
    app_spawn.env["ZELVO_TEST_DIALOG_ANSWERS"] = dialog_answers;
    for (const auto& [name, value] : env) app_spawn.env[name] = value;
    app.emplace(app_spawn);
    int port = free_port();
    // A bus of its own, in its group: without one the driver autolaunches a daemon that leaves the
    // group and outlives the test.
    Spawn driver_spawn{bus_session(runtime.path()),
                       {{"DISPLAY", x->display()}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"NO_AT_BRIDGE", "1"}},
                       log_prefix + "-driver.log"};
    for (std::string a : {std::string("WebKitWebDriver"), "--port=" + std::to_string(port),
                          "--target=127.0.0.1:" + std::to_string(inspector)}) {
      driver_spawn.argv.push_back(a);
    }
    driver.emplace(driver_spawn);
    try {
      wd.emplace(port, 40s);
      return;
    } catch (const std::exception&) {
      if (attempt == 3 || !lost_port()) throw;
      driver.reset();
      app.reset();
      std::filesystem::remove(app_log);
    }
  }
}

}  // namespace zelvo::e2e
