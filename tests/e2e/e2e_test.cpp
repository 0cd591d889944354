// The real application under Xvfb, driven by WebKitWebDriver: the page from its own origin, the
// command bridge's answers, the facilities, the origin lock, and the window's end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "base/child_process.hpp"
#include "e2e/harness.hpp"
#include "shell/context.hpp"
#include "support/silent_bus.hpp"
#include "support/temp_dir.hpp"
#include "support/x_windows.hpp"

// Last: its macros (None, Status, True) would reach the other headers.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace zelvo::e2e {
namespace {

const std::string kBuild = ZELVO_BUILD_DIR;
const std::string kOut = kBuild + "/e2e";

// The page shows the `platform` answer through its wording: Linux key caps read "Ctrl", not "⌘".
constexpr const char* kShowsLinuxWording = R"JS(
const trigger = document.querySelector('.search-trigger');
return document.documentElement.classList.contains('platform-linux') && !!trigger &&
  trigger.textContent.includes('Ctrl') && !trigger.textContent.includes('\u2318');
)JS";

class App : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(kOut);
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    log_ = kOut + "/" + name;
    for (const char* suffix : {"-xvfb.log", "-app.log", "-driver.log"}) std::filesystem::remove(log_ + suffix);
    answers_ = home_.write("dialog-answers");
    session_.emplace(home_.path(), answers_, log_);
    // The page is up once it has drawn its views with the wording for the platform's answer.
    wait_until(kShowsLinuxWording);
  }

  void TearDown() override { session_.reset(); }

  void wait_until(const char* script) {
    auto end = std::chrono::steady_clock::now() + 30s;
    while (wd().execute(script) != true && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(100ms);
    ASSERT_EQ(wd().execute(script), true) << script;
  }

  Json call(const std::string& cmd, const Json& args = Json::object()) { return call_in_page(wd(), cmd, args); }

  void script_answers(const std::string& lines) { std::ofstream(answers_, std::ios::trunc) << lines; }

  testing::TempDir home_;
  std::string answers_;
  std::string log_;
  std::optional<AppSession> session_;
  WebDriver& wd() { return *session_->wd; }
};

TEST_F(App, PageFromItsOriginShowsTheAnswersAndTheBridgeRejectsWithBareText) {
  EXPECT_TRUE(wd().url().starts_with("zelvo://localhost/")) << wd().url();
  Json platform = call("platform");
  EXPECT_EQ(platform["reply"], R"({"ok":true,"value":"linux"})");
  EXPECT_EQ(call("home_dir")["value"], home_.path());

  Json unknown = call("no_such_command", {{"x", 1}});
  EXPECT_EQ(unknown, Json({{"rejectedWith", "string"}, {"text", "Command no_such_command not found"}}));
  Json bad_args = call("reveal_in_finder");
  EXPECT_EQ(bad_args["text"], "invalid args `path` for command `reveal_in_finder`: command reveal_in_finder missing "
                              "required key path");

  for (const char* name : {"plugin:window|set_title", "plugin:dialog|save", "plugin:shell|execute"}) {
    EXPECT_EQ(call(name), Json({{"rejectedWith", "string"}, {"text", std::string("Command ") + name + " not allowed by ACL"}}));
  }
  EXPECT_EQ(call("plugin:window|title")["value"], "Zelvo");

  // What the window shows, for a person to look at, once the page has painted its text.
  wd().execute_async(
      "const done = arguments[0]; document.fonts.ready.then(() => requestAnimationFrame(() => "
      "requestAnimationFrame(() => done(true))));");
  std::ofstream(kOut + "/page.png", std::ios::binary) << screenshot_png(wd());
  auto shot = run_program({"import", "-display", session_->x->display(), "-window", "root", kOut + "/window.png"});
  ASSERT_TRUE(shot && shot->succeeded());
  EXPECT_GT(std::filesystem::file_size(kOut + "/window.png"), 1000u);
}

TEST_F(App, ScriptedMessageBoxAndFolderPicker) {
  const Json box = {{"message", "Move 2 items to the Trash?"}, {"title", "Move to Trash"}, {"kind", "warning"},
                    {"buttons", "OkCancel"}};
  script_answers("OK\nCancel\nclose\n");
  EXPECT_EQ(call("plugin:dialog|message", box)["value"], "Ok");
  EXPECT_EQ(call("plugin:dialog|message", box)["value"], "Cancel");
  EXPECT_EQ(call("plugin:dialog|message", box)["value"], "Cancel");  // closing answers the cancel label

  script_answers("Keep_it\n");
  Json custom = {{"message", "m"}, {"buttons", {{"OkCancelCustom", {"Go_on", "Keep_it"}}}}};
  EXPECT_EQ(call("plugin:dialog|message", custom)["value"], "Keep_it");

  const Json folder = {{"options", {{"directory", true}, {"multiple", false}}}};
  script_answers(home_.mkdir("Pick me") + "\ncancel\n");
  EXPECT_EQ(call("plugin:dialog|open", folder)["value"], home_ / "Pick me");
  Json cancelled = call("plugin:dialog|open", folder);
  ASSERT_TRUE(cancelled.contains("value")) << cancelled;
  EXPECT_EQ(cancelled["value"], nullptr);

  EXPECT_EQ(call("plugin:dialog|message", {{"title", "no message"}})["text"],
            "invalid args `message` for command `plugin:dialog|message`: command plugin:dialog|message missing "
            "required key message");
}

// The top-level window named `title`, waited for; 0 when none comes.
Window window_named(Display* x, const std::string& title, std::chrono::seconds wait = 30s) {
  for (auto end = std::chrono::steady_clock::now() + wait;;) {
    const auto found = testing::viewable_window_named(x, title);
    if (found || std::chrono::steady_clock::now() >= end) return found.value_or(0);
    std::this_thread::sleep_for(100ms);
  }
}

// The pointer over the middle of `w`, where the focus then follows it.
void point_at(Display* x, Window w) {
  XWindowAttributes a{};
  XGetWindowAttributes(x, w, &a);
  int cx = 0, cy = 0;
  Window child = 0;
  XTranslateCoordinates(x, w, DefaultRootWindow(x), a.width / 2, a.height / 2, &cx, &cy, &child);
  XTestFakeMotionEvent(x, DefaultScreen(x), cx, cy, CurrentTime);
  XSync(x, False);
  std::this_thread::sleep_for(300ms);
}

// Keys pressed as a person would, over `w`: the pointer on it (the focus follows it), then each
// key, with Shift where the keyboard needs it and Control or Alt when asked.
void press_keys(Display* x, Window w, const std::vector<KeySym>& keys, bool control = false, bool alt = false) {
  point_at(x, w);
  const KeyCode shift = XKeysymToKeycode(x, XK_Shift_L), ctrl = XKeysymToKeycode(x, XK_Control_L),
                alt_key = XKeysymToKeycode(x, XK_Alt_L);
  for (const KeySym sym : keys) {
    const KeyCode code = XKeysymToKeycode(x, sym);
    const bool shifted = XkbKeycodeToKeysym(x, code, 0, 0) != sym;
    if (control) XTestFakeKeyEvent(x, ctrl, True, CurrentTime);
    if (alt) XTestFakeKeyEvent(x, alt_key, True, CurrentTime);
    if (shifted) XTestFakeKeyEvent(x, shift, True, CurrentTime);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(x, shift, False, CurrentTime);
    if (alt) XTestFakeKeyEvent(x, alt_key, False, CurrentTime);
    if (control) XTestFakeKeyEvent(x, ctrl, False, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(100ms);
  }
}

// The real chooser, as a person uses it: a title that says what it is for, and the folder chosen
// is not written into the desktop's recent-files list (under a name that is no program, at that).
TEST_F(App, TheFolderPickerIsTitledForPeopleAndWritesNoRecentFiles) {
  const std::string folder = home_.mkdir("P");
  wd().execute(R"JS(
    window.picked = undefined;
    window.webkit.messageHandlers.zelvo.postMessage(JSON.stringify({ cmd: 'plugin:dialog|open',
      args: { options: { directory: true, multiple: false } } })).then((r) => { window.picked = r; });
    return true;)JS");
  Display* x = XOpenDisplay(session_->x->display().c_str());
  ASSERT_NE(x, nullptr);
  const Window chooser = window_named(x, "Choose a Folder");
  ASSERT_NE(chooser, 0u) << "no window titled Choose a Folder";
  // For a person to look at.
  std::this_thread::sleep_for(500ms);
  run_program({"import", "-display", session_->x->display(), "-window", "root", kOut + "/folder-picker.png"});
  // To the home folder (Alt+Home), where the location entry (Control+L) takes the folder's path,
  // and Return chooses it; the entry may have completed the name to "P/", and then Return opens
  // the folder first and a second one chooses it.
  press_keys(x, chooser, {XK_Home}, false, true);
  press_keys(x, chooser, {XK_l}, true);
  press_keys(x, chooser, {XK_asciitilde, XK_slash, XK_P});
  std::this_thread::sleep_for(1s);
  press_keys(x, chooser, {XK_Return});
  std::this_thread::sleep_for(1s);
  if (window_named(x, "Choose a Folder", 0s)) press_keys(x, chooser, {XK_Return});
  XCloseDisplay(x);
  Json reply;
  for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
    reply = wd().execute("return window.picked === undefined ? null : window.picked;");
    if (!reply.is_null()) break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(reply.is_string()) << reply;
  EXPECT_EQ(Json::parse(reply.get<std::string>())["value"], folder);
  // Once the dialog has gone, GTK would have written its list.
  std::this_thread::sleep_for(1s);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
    EXPECT_NE(entry.path().filename(), "recently-used.xbel") << entry.path() << "\n" << [&] {
      std::ifstream in(entry.path());
      return std::string((std::istreambuf_iterator<char>(in)), {});
    }();
  }
}

// Messages no page of ours sends: arrays 200,000 deep, posted as raw text under each facility's
// arguments and a native command's, are refused with the nesting text; the application lives on
// and answers the next call of each kind.
TEST_F(App, DeeplyNestedMessagesAreRefusedAndTheAppGoesOn) {
  constexpr const char* kPostDeep = R"JS(
const [calls, depth, done] = arguments;
const bridge = window.webkit.messageHandlers.zelvo;
const deep = '['.repeat(depth) + ']'.repeat(depth);
(async () => {
  const replies = [];
  for (const [cmd, key] of calls) {
    const text = '{"cmd":' + JSON.stringify(cmd) + ',"args":{"url":"https://example.com",' + JSON.stringify(key) + ':' + deep + '}}';
    try {
      replies.push(await bridge.postMessage(text));
    } catch (e) {
      replies.push('thrown: ' + String(e));
    }
  }
  return replies;
})().then(done);
)JS";
  const Json calls = Json::array({Json::array({"plugin:opener|open_url", "with"}),
                                  Json::array({"plugin:dialog|message", "message"}),
                                  Json::array({"plugin:dialog|open", "options"}),
                                  Json::array({"scan_directory", "path"})});
  Json replies = wd().execute_async(kPostDeep, {calls, 200000});
  ASSERT_EQ(replies.size(), calls.size()) << replies;
  for (const auto& reply : replies) {
    EXPECT_EQ(reply, R"({"ok":false,"error":"Command message nested more than 64 levels deep"})");
  }
  EXPECT_FALSE(session_->app->wait(0ms)) << "the application is still running";
  EXPECT_EQ(call("platform")["value"], "linux");
  EXPECT_EQ(call("plugin:window|title")["value"], "Zelvo");
  EXPECT_EQ(call("plugin:opener|open_url", {{"url", "https://example.com"}, {"with", Json::array({1})}})["text"],
            "invalid args `with` for command `plugin:opener|open_url`: invalid type: sequence, expected a string");
}

// Messages longer than the bound, counted in characters or only in their UTF-8 bytes, are refused
// with the length text, native commands and facilities alike; one at the bound is read. The
// application lives on and answers the next call.
TEST_F(App, MessagesPastTheLengthBoundAreRefusedAndTheAppGoesOn) {
  constexpr const char* kPostLong = R"JS(
const [posts, done] = arguments;
const bridge = window.webkit.messageHandlers.zelvo;
(async () => {
  const replies = [];
  for (const [cmd, key, bytes, unit] of posts) {
    const head = '{"cmd":' + JSON.stringify(cmd) + ',"args":{' + JSON.stringify(key) + ':"';
    const tail = '"}}';
    // `unit` takes 1 or 3 bytes in UTF-8 and one character either way.
    const units = Math.floor((bytes - head.length - tail.length) / (unit === 'x' ? 1 : 3));
    try {
      replies.push(await bridge.postMessage(head + unit.repeat(units) + tail));
    } catch (e) {
      replies.push('thrown: ' + String(e));
    }
  }
  return replies;
})().then(done);
)JS";
  constexpr long long kBound = 16 << 20;
  const std::string too_long = R"({"ok":false,"error":"Command message longer than 16 MiB"})";
  const struct {
    const char* cmd;
    const char* key;
    long long bytes;
    const char* unit;
    std::string reply;
  } posts[] = {
      {"platform", "ignored", kBound, "x", R"({"ok":true,"value":"linux"})"},
      {"platform", "ignored", kBound + 1, "x", too_long},
      {"plugin:dialog|message", "title", kBound + 3, "\u20ac", too_long},  // fewer characters than the bound
      {"delete_to_trash", "paths", 64ll << 20, "x", too_long},
  };
  Json list = Json::array();
  for (const auto& p : posts) list.push_back(Json::array({p.cmd, p.key, p.bytes, p.unit}));
  Json replies = wd().execute_async(kPostLong, Json::array({list}));
  ASSERT_EQ(replies.size(), std::size(posts)) << replies;
  for (std::size_t i = 0; i < std::size(posts); ++i) {
    EXPECT_EQ(replies[i], posts[i].reply) << posts[i].cmd << " " << posts[i].bytes;
  }
  EXPECT_FALSE(session_->app->wait(0ms)) << "the application is still running";
  EXPECT_EQ(call("platform")["value"], "linux");
}

TEST_F(App, OpenerAndOriginLockKeepThePageHome) {
  EXPECT_EQ(call("plugin:opener|open_url", {{"url", "file:///etc/passwd"}})["text"],
            "Not allowed to open url file:///etc/passwd");
  EXPECT_EQ(call("plugin:opener|open_url", {{"url", "https://example.com"}, {"with", "/bin/sh"}})["text"],
            "Not allowed to open url https://example.com with /bin/sh");

  EXPECT_EQ(wd().execute("return window.open('https://example.com/') === null;"), true);
  for (const char* away : {"https://example.com/", "file:///etc/passwd", "data:text/html,<p>x</p>"}) {
    wd().execute("location.href = arguments[0]; return true;", {away});
    // A refused navigation leaves the page in place: it still answers through the bridge.
    EXPECT_EQ(call("platform")["value"], "linux") << away;
    EXPECT_TRUE(wd().url().starts_with("zelvo://localhost/")) << away;
  }
  EXPECT_EQ(wd().execute(kShowsLinuxWording), true);
}

// What `file` holds once it holds `expected`, or after a minute.
std::string wait_for_content(const std::string& file, const std::string& expected) {
  std::string text;
  for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(50ms)) {
    std::ifstream in(file);
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (text == expected) break;
  }
  return text;
}

// A desktop whose session bus comes up after the window and then takes the connection and never
// answers: GIO's launch waits on it without end. Once the wait's bound has passed the launch is
// cancelled, GIO starts the handler without the bus, and the page's call is answered; meanwhile
// the page and the bridge go on answering. A link that leaves the page is handed over the same
// way. (A bus that keeps silent from the start is left out of the run: startup_e2e_test.cpp.)
TEST(Opener, ASilentBusStillAnswersThePage) {
  testing::TempDir home, tools;
  // A handler for web links, so that the launch gets as far as the bus.
  const std::string opened = tools / "opened";
  const std::string handler = tools.write("handler", "#!/bin/sh\necho \"$1\" >> '" + opened + "'\n");
  ::chmod(handler.c_str(), 0755);
  home.write(".local/share/applications/zelvo-test-browser.desktop",
             "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + handler +
                 " %u\nMimeType=x-scheme-handler/https;\n");
  home.write(".config/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=zelvo-test-browser.desktop\n");
  // The harness's session bus is set for the application by dbus-run-session: this one is put in
  // its place just before the application starts.
  const std::string socket_name = testing::unique_socket_name();
  const std::string app = tools.write("app", "#!/bin/sh\nDBUS_SESSION_BUS_ADDRESS='unix:abstract=" + socket_name +
                                                 "' exec '" + automation_executable() + "' \"$@\"\n");
  ::chmod(app.c_str(), 0755);
  const std::string log = kOut + "/OpenerASilentBus";
  std::filesystem::create_directories(kOut);
  AppSession session(home.path(), home.write("dialog-answers"), log, {}, app);
  WebDriver& wd = *session.wd;
  ASSERT_EQ(wait_in_page(wd, kShowsLinuxWording), true);
  const testing::SilentBus bus(socket_name);

  wd.execute(R"JS(
window.webkit.messageHandlers.zelvo.postMessage(JSON.stringify({ cmd: 'plugin:opener|open_url', args: { url: 'https://example.com/' } }))
  .then((reply) => { window.openUrlReply = reply; }, (e) => { window.openUrlReply = 'thrown: ' + String(e); });
return true;)JS");
  // While the desktop keeps silent, the page is answered.
  EXPECT_EQ(call_in_page(wd, "platform")["value"], "linux");
  // Cancelled, GIO starts the handler without the bus but reports the cancel: whether it opened
  // cannot be known, and the answer says so.
  EXPECT_EQ(wait_in_page(wd, "return window.openUrlReply;", 60s),
            R"({"ok":false,"error":"The URL may not have been opened: the desktop did not answer within 10 s"})");
  EXPECT_EQ(call_in_page(wd, "plugin:window|title")["value"], "Zelvo");
  EXPECT_EQ(wd.execute(kShowsLinuxWording), true);
  // It was this bus that kept silent: the launch had connected to it.
  EXPECT_TRUE(bus.was_connected());
  EXPECT_EQ(wait_for_content(opened, "https://example.com/\n"), "https://example.com/\n");

  // A link clicked with Control, as a person would: it is handed to the desktop, not shown.
  wd.execute(R"JS(
const a = document.createElement('a');
a.href = 'https://example.org/';
a.style.cssText = 'position:fixed;inset:0;z-index:100000;display:block';
document.body.append(a);
return true;)JS");
  Display* x = XOpenDisplay(session.x->display().c_str());
  ASSERT_NE(x, nullptr);
  const Window window = window_named(x, "Zelvo");
  ASSERT_NE(window, 0u);
  point_at(x, window);
  const KeyCode ctrl = XKeysymToKeycode(x, XK_Control_L);
  XTestFakeKeyEvent(x, ctrl, True, CurrentTime);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XTestFakeKeyEvent(x, ctrl, False, CurrentTime);
  XSync(x, False);
  XCloseDisplay(x);
  // Bounded like the page's call: without the bound the launch would wait on the bus for ever.
  EXPECT_EQ(wait_for_content(opened, "https://example.com/\nhttps://example.org/\n"),
            "https://example.com/\nhttps://example.org/\n");
  EXPECT_TRUE(wd.url().starts_with("zelvo://localhost/")) << wd.url();
  EXPECT_EQ(call_in_page(wd, "platform")["value"], "linux");
}

TEST_F(App, ThePageNeverGetsLessThanTheMinimumSize) {
  Json viewport = wd().execute("return [innerWidth, innerHeight];");
  EXPECT_EQ(viewport, Json({1280, 820}));
  wd().command("POST", "/window/rect", {{"width", 500}, {"height", 400}});
  viewport = wd().execute("return [innerWidth, innerHeight];");
  EXPECT_GE(viewport[0].get<int>(), 900) << viewport;
  EXPECT_GE(viewport[1].get<int>(), 600) << viewport;
}

TEST_F(App, TheWindowCarriesTheProductMarkAsItsIcon) {
  std::vector<std::uint32_t> icons = window_icons(session_->x->display(), "Zelvo");
  ASSERT_FALSE(icons.empty()) << "no _NET_WM_ICON on the window";
  auto mark = window_icon_pixels();
  std::vector<std::uint32_t> expected;
  for (std::size_t i = 0; i + 3 < mark.size(); i += 4) {
    expected.push_back(std::uint32_t{mark[i + 3]} << 24 | std::uint32_t{mark[i]} << 16 | std::uint32_t{mark[i + 1]} << 8 |
                       mark[i + 2]);
  }
  bool seen = false;
  for (std::size_t at = 0; at + 2 <= icons.size();) {
    std::size_t width = icons[at], height = icons[at + 1], pixels = width * height;
    ASSERT_LE(at + 2 + pixels, icons.size()) << "a cut image";
    if (width == 32 && height == 32) {
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), icons.begin() + static_cast<long>(at) + 2));
      seen = true;
    }
    at += 2 + pixels;
  }
  EXPECT_TRUE(seen) << "no 32 by 32 image among " << icons.size() << " values";
}

void expect_clean_exit(Process& app) {
  auto status = app.wait(20s);
  ASSERT_TRUE(status) << "the application is still running";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST_F(App, ControlWClosesTheWindowAndEndsTheProcess) {
  wd().forget_session();
  press_with_control(session_->x->display(), 'w');
  expect_clean_exit(*session_->app);
}

TEST_F(App, ControlQQuits) {
  wd().forget_session();
  press_with_control(session_->x->display(), 'q');
  expect_clean_exit(*session_->app);
}

TEST_F(App, ClosingTheWindowEndsTheProcessWithStatusZero) {
  try {
    wd().command("DELETE", "/window");
  } catch (const WebDriverError&) {
    // The application may be gone before the driver answers.
  }
  wd().forget_session();
  expect_clean_exit(*session_->app);
}

// The page's strip is the window's only title bar: no header bar above it, a drag on it moves
// the window, and its close control ends the application. No window manager runs here: the
// move is the one GTK makes itself when nothing else takes the drag.
TEST_F(App, ThePagesStripIsTheTitleBar) {
  const std::string& display = session_->x->display();
  auto before = window_box(display, "Zelvo");
  ASSERT_TRUE(before);
  Json page = wd().execute("return [innerWidth, innerHeight];");
  EXPECT_EQ(page, Json({1280, 820}));
  // Only the frame GTK draws itself around the page: a few pixels, never a bar.
  EXPECT_GE(before->height, 820);
  EXPECT_LE(before->height - 820, 2 * 8) << before->height;
  EXPECT_LE(before->width - 1280, 2 * 8) << before->width;
  Json strip = wd().execute(R"JS(
    const bar = [...document.querySelectorAll('.titlebar')].find((e) => e.offsetParent !== null);
    const r = bar.getBoundingClientRect();
    const c = document.querySelector('.window-controls').getBoundingClientRect();
    return [r.left, r.top, r.width, r.height, c.right, c.top, c.height, innerWidth];
  )JS");
  ASSERT_TRUE(strip.is_array()) << strip;
  // The controls sit at the strip's right end, on its line.
  EXPECT_NEAR(strip[4].get<double>(), strip[7].get<double>(), 1) << strip;
  EXPECT_EQ(strip[5].get<double>(), 0) << strip;
  EXPECT_EQ(strip[6].get<double>(), strip[3].get<double>()) << strip;
  screenshot(wd(), kOut + "/title-strip.png");

  // A press on the strip's empty right part, beside the product name.
  int from_x = before->x + (before->width - 1280) / 2 + static_cast<int>(strip[0].get<double>() + strip[2].get<double>()) - 40;
  int from_y = before->y + (before->height - 820) / 2 + static_cast<int>(strip[1].get<double>() + strip[3].get<double>() / 2);
  auto moved_by = [&](int dx, int dy) {
    auto now = window_box(display, "Zelvo");
    return now && std::abs(now->x - before->x - dx) <= 4 && std::abs(now->y - before->y - dy) <= 4;
  };
  EXPECT_TRUE(drag_pointer(display, from_x, from_y, 150, 90, [&] { return moved_by(150, 90); }))
      << "timed out: the window never followed the drag";
  auto after = window_box(display, "Zelvo");
  ASSERT_TRUE(after);
  EXPECT_NEAR(after->x - before->x, 150, 4);
  EXPECT_NEAR(after->y - before->y, 90, 4);
  EXPECT_EQ(after->height, before->height);

  // The window's close control, pressed in the page.
  try {
    wd().execute("document.querySelector('.window-control.close').click(); return true;");
  } catch (const WebDriverError&) {
    // The application may be gone before the driver answers.
  }
  wd().forget_session();
  expect_clean_exit(*session_->app);
}

// Under a window manager: it draws no second frame around GTK's own, a double click on the strip
// maximizes the window and another restores it, and a drag on the strip moves it.
TEST(TitleStrip, UnderAWindowManager) {
  std::filesystem::create_directories(kOut);
  testing::TempDir home;
  AppSession session(home.path(), home.write("dialog-answers"), kOut + "/title-strip-wm", {}, {}, true);
  WebDriver& wd = *session.wd;
  const std::string& display = session.x->display();
  ASSERT_EQ(wait_in_page(wd, kShowsLinuxWording, 30s), true);
  // Each wait ends when the window is as asked, or, once the test's own limit is near, fails as a
  // timeout with what was last seen.
  auto wait_for = [&](const std::string& what, auto&& done) -> std::optional<WindowBox> {
    std::optional<WindowBox> now;
    for (const auto end = std::chrono::steady_clock::now() + left_of_test_limit();
         std::chrono::steady_clock::now() < end;) {
      now = window_box(display, "Zelvo");
      if (now && done(*now)) return now;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "timed out waiting for the window to be " << what << "; last seen: "
                  << (now ? std::to_string(now->width) + "x" + std::to_string(now->height) + " at " +
                                std::to_string(now->x) + "," + std::to_string(now->y)
                          : std::string("no window"));
    return std::nullopt;
  };
  auto normal = wait_for("shown", [](const WindowBox&) { return true; });
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->frame_width, normal->width);
  EXPECT_EQ(normal->frame_height, normal->height);
  EXPECT_LE(normal->height - 820, 2 * 8) << normal->height;

  Json strip = wd.execute(R"JS(
    const bar = [...document.querySelectorAll('.titlebar')].find((e) => e.offsetParent !== null);
    const r = bar.getBoundingClientRect();
    return [r.right - 40, r.top + r.height / 2];
  )JS");
  auto at = [&](const WindowBox& w) {
    return std::pair{w.x + (w.width - static_cast<int>(wd.execute("return innerWidth;").get<double>())) / 2 +
                         static_cast<int>(strip[0].get<double>()),
                     w.y + (w.height - static_cast<int>(wd.execute("return innerHeight;").get<double>())) / 2 +
                         static_cast<int>(strip[1].get<double>())};
  };

  // The page toggles maximising on the second press of a quick series, as its own click count
  // says. On a loaded machine the two presses of a double click may come further apart than the
  // double-click time and count as two single presses: the double click is sent again until the
  // page has seen a second press (each press it saw is noted here, with its count, before the
  // page's own handler sees it).
  ASSERT_EQ(wd.execute(R"JS(
    window.__presses = [];
    document.addEventListener('mousedown', (e) => window.__presses.push(e.detail), true);
    return true;)JS"),
            true);
  auto toggle = [&](int x, int y) {
    while (left_of_test_limit() > 0s) {
      const int seen = wd.execute("return window.__presses.length;").get<int>();
      double_click(display, x, y);
      const Json got = wait_in_page(wd, "return window.__presses.length >= " + std::to_string(seen + 2) +
                                            " && window.__presses.slice(" + std::to_string(seen) + ");",
                                    left_of_test_limit());
      if (!got.is_array()) break;
      for (const Json& count : got) {
        if (count.get<int>() >= 2 && count.get<int>() % 2 == 0) return true;
      }
    }
    ADD_FAILURE() << "the page never saw a double click";
    return false;
  };

  auto [x0, y0] = at(*normal);
  ASSERT_TRUE(toggle(x0, y0));
  auto maximized = wait_for("maximized", [](const WindowBox& w) { return w.width >= 1400 - 16; });
  ASSERT_TRUE(maximized);
  EXPECT_GE(maximized->width, 1400 - 16) << maximized->width;
  EXPECT_GE(maximized->height, 900 - 16) << maximized->height;
  screenshot(wd, kOut + "/title-strip-maximized.png");

  auto [x1, y1] = at(*maximized);
  ASSERT_TRUE(toggle(x1, y1));
  auto restored = wait_for("restored", [&](const WindowBox& w) { return w.width == normal->width; });
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->width, normal->width);
  EXPECT_EQ(restored->height, normal->height);

  auto [x2, y2] = at(*restored);
  auto box_now = [&](auto&& is) {
    auto now = window_box(display, "Zelvo");
    return now && is(*now);
  };
  EXPECT_TRUE(drag_pointer(display, x2, y2, 120, 70, [&] {
    return box_now([&](const WindowBox& w) {
      return std::abs(w.x - restored->x - 120) <= 4 && std::abs(w.y - restored->y - 70) <= 4;
    });
  }, left_of_test_limit())) << "timed out: the window never followed the drag";
  auto moved = window_box(display, "Zelvo");
  ASSERT_TRUE(moved);
  EXPECT_NEAR(moved->x - restored->x, 120, 4);
  EXPECT_NEAR(moved->y - restored->y, 70, 4);

  // No compositor draws a margin to resize from: the page's outermost pixels are the edges.
  const int inner_w = static_cast<int>(wd.execute("return innerWidth;").get<double>());
  const int inner_h = static_cast<int>(wd.execute("return innerHeight;").get<double>());
  // The top left corner: the window moved towards the bottom right, and the strip there would
  // otherwise move it.
  const int corner_x = moved->x + (moved->width - inner_w) / 2 + 1;
  const int corner_y = moved->y + (moved->height - inner_h) / 2 + 1;
  EXPECT_TRUE(drag_pointer(display, corner_x, corner_y, -60, -40, [&] {
    return box_now([&](const WindowBox& w) {
      return std::abs(w.width - moved->width - 60) <= 4 && std::abs(w.height - moved->height - 40) <= 4;
    });
  }, left_of_test_limit())) << "timed out: the window never followed the resize";
  auto resized = window_box(display, "Zelvo");
  ASSERT_TRUE(resized);
  EXPECT_NEAR(resized->width - moved->width, 60, 4);
  EXPECT_NEAR(resized->height - moved->height, 40, 4);
  EXPECT_NEAR(resized->x - moved->x, -60, 4);
}

// The application keeps no files of its own: after a run with every view shown, the home holds
// what the test put there and nothing else.
TEST_F(App, LeavesNothingInTheHome) {
  for (const char* tab : {"System", "Apps", "Dev", "Storage"}) {
    wd().execute(std::string("[...document.querySelectorAll('aside.sidebar:not([hidden]) [role=tab]')].find((t) => "
                             "t.textContent === '") + tab + "').click(); return true;");
    std::this_thread::sleep_for(1500ms);
  }
  EXPECT_TRUE(call("system_stats").contains("value"));
  wd().forget_session();
  press_with_control(session_->x->display(), 'q');
  expect_clean_exit(*session_->app);
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
    found.push_back(std::filesystem::relative(entry.path(), home_.path()).string());
  }
  EXPECT_EQ(found, std::vector<std::string>{"dialog-answers"});
}

// The harness lists windows while others come and go, as the desktop's programs' windows do: a
// window that closes between the listing and the reading of its name is no error that ends the
// test program (Xlib's own handler would exit, leaving no result).
TEST(XHelpers, WindowsThatCloseWhileListedEndNothing) {
  std::filesystem::create_directories(kOut);
  XServer x(kOut + "/x-helpers-xvfb.log");
  std::vector<pid_t> churn;
  for (int i = 0; i < 4; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // One connection each, windows made and destroyed as fast as the server takes them.
      Display* d = XOpenDisplay(x.display().c_str());
      for (; d;) {
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(d, w);
        XSync(d, False);
        XDestroyWindow(d, w);
        XSync(d, False);
      }
      ::_exit(0);
    }
    churn.push_back(pid);
  }
  int rounds = 0;
  for (auto end = std::chrono::steady_clock::now() + 4s; std::chrono::steady_clock::now() < end; ++rounds) {
    top_level_windows(x.display());
    window_box(x.display(), "Zelvo");
    window_icons(x.display(), "Zelvo");
  }
  for (const pid_t pid : churn) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  EXPECT_GT(rounds, 0);
}

TEST(NoDisplay, ExitsWith101AfterOneLine) {
  testing::ScopedEnv no_x("DISPLAY", nullptr);
  testing::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  // The product has no automation switch: asked for one, it names the option it does not know
  // (status 2) rather than starting.
  const struct {
    std::vector<std::string> argv;
    int status;
    std::string named;
  } cases[] = {{{ZELVO_CORVEL}, 101, "display"}, {{ZELVO_CORVEL, "--automation", "extra"}, 2, "--automation"}};
  for (const auto& c : cases) {
    RunOptions options;
    options.capture_stderr = true;
    auto run = run_program(c.argv, options);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->exit_code, c.status);
    EXPECT_EQ(std::count(run->err.begin(), run->err.end(), '\n'), 1) << run->err;
    EXPECT_TRUE(run->err.ends_with("\n")) << run->err;
    EXPECT_NE(run->err.find(c.named), std::string::npos) << run->err;
    EXPECT_TRUE(run->out.empty());
  }
}

}  // namespace
}  // namespace zelvo::e2e
