// How long a confirmation with a very long text holds the window, on the automation build under
// Xvfb: the main thread's longest stall after the click (the slowest round trip of a quick command
// sent meanwhile), and how fast commands are answered while the box is shown. Two ways to such a
// box: Uninstall for a bundle whose CFBundleName is CHARS characters long, and the page asking the
// message facility directly for a CHARS-character message; and, to compare, the same pings with
// no box. Prints one JSON line per way.
//
//   dialog_bench [CHARS=3000000]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.hpp"
#include "support/temp_dir.hpp"

using namespace zelvo;
using namespace zelvo::e2e;
using namespace std::chrono_literals;

namespace {

// A name of words, as a person's text would be, so the box can wrap it.
std::string long_text(std::size_t chars) {
  std::string s;
  s.reserve(chars);
  while (s.size() < chars) s += "Notes ";
  s.resize(chars);
  return s;
}

// After `action` (run 50 ms later, once the driver has its answer), pings the main thread with the
// quick `platform` and the asynchronous `system_stats` one after the other, until three seconds
// have passed without a slow answer. Each ping: [command, sent, answered] in page milliseconds.
constexpr const char* kPing = R"JS(
const [action, text] = arguments;
const bridge = window.webkit.messageHandlers.zelvo;
window.__pings = [];
window.__done = false;
const ping = async (cmd) => {
  const sent = performance.now();
  await bridge.postMessage(JSON.stringify({ cmd, args: {} }));
  window.__pings.push([cmd, sent, performance.now()]);
  return performance.now() - sent;
};
setTimeout(async () => {
  // The runtime and the sampler are made on first use: not what is measured.
  for (let i = 0; i < 3; i++) await Promise.all([ping('platform'), ping('system_stats')]);
  window.__pings = [];
  if (action === 'none') {
    // The same pings with no box at all: what the machine gives without one.
  } else if (action === 'uninstall') {
    [...document.querySelectorAll('main.stage:not([hidden]) button')].find((b) => b.textContent.trim() === 'Uninstall').click();
  } else {
    bridge.postMessage(JSON.stringify({ cmd: 'plugin:dialog|message', args: { message: text, title: 'Bench', kind: 'warning', buttons: 'OkCancel' } }));
  }
  let lastSlow = performance.now();
  while (performance.now() - lastSlow < 3000) {
    for (const cmd of ['platform', 'system_stats']) {
      if ((await ping(cmd)) > 100) lastSlow = performance.now();
    }
    await new Promise((r) => setTimeout(r, 20));
  }
  window.__done = true;
}, 50);
return true;
)JS";

double round1(double x) { return std::round(x * 10) / 10; }

Json spread(std::vector<double> v) {
  if (v.empty()) return nullptr;
  std::sort(v.begin(), v.end());
  return {{"n", v.size()}, {"median", round1(v[v.size() / 2])}, {"max", round1(v.back())}};
}

// Waits out the stall: a driver call made meanwhile is only answered after it, and may give up.
Json pings_when_done(WebDriver& wd) {
  const auto end = std::chrono::steady_clock::now() + 300s;
  while (std::chrono::steady_clock::now() < end) {
    try {
      if (wd.execute("return window.__done === true") == true) return wd.execute("return window.__pings");
    } catch (const WebDriverError&) {
    }
    std::this_thread::sleep_for(500ms);
  }
  return Json::array();
}

Json measure(const std::string& way, std::size_t chars) {
  testing::TempDir t;
  const std::string home = t.mkdir("home");
  const std::string answers = t.write("dialog-answers");  // empty: the box stays up
  const std::string root = t.mkdir("root");
  t.write("root/Applications/Long.app/Contents/Info.plist",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
          "<key>CFBundleIdentifier</key><string>org.example.long</string>\n"
          "<key>CFBundleName</key><string>" + long_text(chars) + "</string>\n</dict>\n</plist>\n");
  t.write("root/Applications/Long.app/Contents/MacOS/Long", std::string(64 << 10, 'x'));
  AppSession s(home, answers, t / "dialog-bench", {{"ZELVO_TEST_APP_FOLDERS", root}});
  WebDriver& wd = *s.wd;
  wait_in_page(wd, "return document.querySelector('aside.sidebar') && true");
  if (way == "uninstall") {
    wd.execute("[...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'Apps').click(); return true;");
    wait_in_page(wd, "const r = document.querySelector('.app-list .pick-row'); r?.click(); return !!r;", 300s);
    wait_in_page(wd, "return !!document.querySelector('.app-detail')", 300s);
  }
  std::this_thread::sleep_for(1s);
  wd.execute(kPing, {way, way == "uninstall" ? std::string() : long_text(chars)});
  const Json pings = pings_when_done(wd);

  // The stall is the slowest round trip of the quick command, which runs on the main thread;
  // what follows its end is the box being shown.
  double stall = 0, stall_end = 0;
  for (const auto& p : pings) {
    const double trip = p[2].get<double>() - p[1].get<double>();
    if (p[0] == "platform" && trip > stall) {
      stall = trip;
      stall_end = p[2].get<double>();
    }
  }
  std::vector<double> quick, async;
  for (const auto& p : pings) {
    if (p[1].get<double>() < stall_end) continue;
    (p[0] == "platform" ? quick : async).push_back(p[2].get<double>() - p[1].get<double>());
  }
  const bool running = !s.app->wait(0ms);
  return {{"way", way},
          {"chars", chars},
          {"main_thread_stall_ms", round1(stall)},
          {"while_shown_ms", {{"platform", spread(quick)}, {"system_stats", spread(async)}}},
          {"app_running", running}};
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t chars = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 3000000;
  for (const char* way : {"none", "uninstall", "message"}) {
    std::printf("%s\n", json_text(measure(way, chars)).c_str());
    std::fflush(stdout);
  }
  return 0;
}
