// The window's own cost, measured on the automation build under Xvfb: the time from a click on a
// scan to the painted map beside the native answer's own time for that folder, and the processor
// share of each view's resting state. Prints one JSON line.
//
//   page_bench [RUNS=7] [FOLDER=/usr]
//   page_bench system [REPEATS=3]   only the system view's figures, each measured REPEATS times
//   page_bench first [APPS=5] [FOLDER=/usr] [OTHER_BUILD...]   only FOLDER's first map, in APPS fresh
//                                    applications of this automation build and of each other one named
//   page_bench start [APPS=3] [OTHER_BUILD...]   only the first seconds after start, nothing
//                                    touched: the share of each second after the first paint, as it
//                                    is and with the mascot held still, in APPS fresh applications
//                                    of this automation build and of each other one named, in turn
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/text.hpp"
#include "e2e/harness.hpp"
#include "platform/gpu.hpp"
#include "shell/renderer_choice.hpp"
#include "support/temp_dir.hpp"

using namespace zelvo;
using namespace zelvo::e2e;
using namespace std::chrono_literals;

namespace {

// Clock ticks (user + system) of every live process in a process group: the app's group holds
// the bus, the application and WebKit's web and network processes.
long group_ticks(pid_t group) {
  long sum = 0;
  DIR* proc = ::opendir("/proc");
  if (!proc) return 0;
  while (const dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f;
    for (std::string w; fields >> w && f.size() < 13;) f.push_back(w);
    if (f.size() < 13 || std::stol(f[2]) != group) continue;
    sum += std::stol(f[11]) + std::stol(f[12]);
  }
  ::closedir(proc);
  return sum;
}

struct Share {
  double app = 0, xvfb = 0;  // per cent of one core
};

// After ten quiet seconds first: the engine's own clean-up after a scan's garbage (collections,
// the allocator returning memory) goes on for several seconds, and is not the resting state.
Share resting_share(const AppSession& s, std::chrono::seconds span) {
  std::this_thread::sleep_for(10s);
  const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
  long app0 = group_ticks(s.app->pid()), x0 = group_ticks(s.x->pid());
  std::this_thread::sleep_for(span);
  long app1 = group_ticks(s.app->pid()), x1 = group_ticks(s.x->pid());
  const double secs = static_cast<double>(span.count());
  return {100.0 * (app1 - app0) / hz / secs, 100.0 * (x1 - x0) / hz / secs};
}

// Clicks a scan in the sidebar and waits for the map: tiles in the stage after the spinner has
// been seen, then two animation frames, so the frame holding the tiles has been painted. Timed in
// the page from the click; `answer` is when that click's scan answer reached the page, so what
// follows it is the page's own share.
constexpr const char* kScanToMap = R"JS(
const [label, done] = arguments;
const bridge = window.webkit.messageHandlers.zelvo;
if (!bridge.__timed) {
  const post = bridge.postMessage.bind(bridge);
  bridge.postMessage = (m) => post(m).then((r) => (m.includes('"scan_directory"') && (window.__answered = performance.now()), r));
  bridge.__timed = true;
}
window.__answered = NaN;
const side = document.querySelector('aside.storage-sidebar');
const stage = document.querySelector('main.storage-stage');
const button = [...side.querySelectorAll('button')].find((b) => b.textContent.trim() === label);
let seen = false, settled = false;
const check = () => {
  if (settled) return;
  if (stage.querySelector('.spinner')) seen = true;
  else if (seen && stage.querySelector('.treemap .cell')) {
    settled = true;
    observer.disconnect();
    const dom = performance.now() - t0;
    requestAnimationFrame(() => requestAnimationFrame(() =>
      done({ ms: performance.now() - t0, dom, answer: window.__answered - t0, tiles: stage.querySelectorAll('.treemap .cell').length })));
  }
};
const observer = new MutationObserver(check);
observer.observe(stage, { childList: true, subtree: true });
const t0 = performance.now();
button.click();
check();
)JS";

// The same folder's scan answer as the page receives it: the bridge's round trip and the parse.
constexpr const char* kNative = R"JS(
const [path, done] = arguments;
const t0 = performance.now();
window.webkit.messageHandlers.zelvo.postMessage(JSON.stringify({ cmd: 'scan_directory', args: { path } }))
  .then((reply) => { const ok = JSON.parse(reply).ok; done({ ms: performance.now() - t0, ok }); });
)JS";

// Waits for the page's animations to end (the mascots' greeting), for at most 30 s.
constexpr const char* kStill = "return document.getAnimations().every((a) => a.playState !== 'running')";

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

Json timings(const std::vector<double>& runs) {
  std::vector<double> later(runs.begin() + (runs.empty() ? 0 : 1), runs.end());
  auto round1 = [](double x) { return std::round(x * 10) / 10; };
  return {{"first", round1(runs.empty() ? 0 : runs[0])}, {"median_after", round1(median(later))},
          {"max_after", round1(later.empty() ? 0 : *std::max_element(later.begin(), later.end()))}};
}

Json share_json(Share s) {
  return {{"app", std::round(s.app * 100) / 100}, {"xvfb", std::round(s.xvfb * 100) / 100}};
}

// The native answer for the folder as a fresh application's first scan, the runtime and its pools
// still to be made: what the first painted map is compared with.
double fresh_native_ms(const std::string& folder, const testing::TempDir& home, const std::string& answers,
                       const std::string& log) {
  AppSession s(home.path(), answers, log);
  wait_in_page(*s.wd, "const b = [...document.querySelectorAll('aside.storage-sidebar button')]"
                      ".find((b) => b.textContent.trim() === 'Scan Home'); return b && !b.disabled");
  std::this_thread::sleep_for(2s);
  return s.wd->execute_async(kNative, {folder})["ms"].get<double>();
}

// One fresh application per folder, so its first scan is the window's first.
Json scan_folder(const std::string& label, const std::string& folder, int runs, const testing::TempDir& home,
                 const std::string& answers, const std::string& log, Json& idle) {
  {
    std::ofstream out(answers, std::ios::trunc);
    for (int i = 0; i < runs; ++i) out << folder << '\n';
  }
  AppSession s(home.path(), answers, log);
  point_at_window(s.x->display());
  wait_in_page(*s.wd, "const b = [...document.querySelectorAll('aside.storage-sidebar button')]"
                      ".find((b) => b.textContent.trim() === 'Scan Home'); return b && !b.disabled");
  // The first click comes a moment after the window appears, as a person's would.
  std::this_thread::sleep_for(2s);
  if (idle.is_object()) {
    wait_in_page(*s.wd, kStill, 30s);
    idle["storage_empty"] = share_json(resting_share(s, 8s));
  }
  std::vector<double> painted, in_dom, page, native;
  long tiles = 0;
  for (int i = 0; i < runs; ++i) {
    Json r = s.wd->execute_async(kScanToMap, {label});
    painted.push_back(r["ms"].get<double>());
    in_dom.push_back(r["dom"].get<double>());
    if (r["answer"].is_number()) page.push_back(r["ms"].get<double>() - r["answer"].get<double>());
    tiles = r["tiles"].get<long>();
  }
  if (idle.is_object()) {
    wait_in_page(*s.wd, kStill, 30s);
    idle["storage_map"] = share_json(resting_share(s, 8s));
    // Not the system view: while shown it samples every second, and is measured on its own below.
    for (const char* view : {"Apps", "Dev"}) {
      std::string click = std::string("const b = [...document.querySelectorAll('aside:not([hidden]) [role=tab]')]"
                                      ".find((b) => b.textContent.trim() === '") + view + "'); b?.click(); return !!b;";
      if (s.wd->execute(click) != true) continue;
      std::this_thread::sleep_for(1s);
      wait_in_page(*s.wd, kStill, 30s);
      std::string key = view;
      std::transform(key.begin(), key.end(), key.begin(), zelvo::ascii_lower);
      idle[key] = share_json(resting_share(s, 8s));
    }
    // The search overlay open over the storage view, nothing typed.
    s.wd->execute("[...document.querySelectorAll('aside:not([hidden]) [role=tab]')].find((b) => b.textContent.trim() === "
                  "'Storage')?.click(); document.querySelector('aside:not([hidden]) .search-trigger')?.click(); return true;");
    if (wait_in_page(*s.wd, "return !!document.querySelector('.search-panel')", 10s) == true) {
      std::this_thread::sleep_for(1s);
      wait_in_page(*s.wd, kStill, 30s);
      idle["search"] = share_json(resting_share(s, 8s));
    }
  }
  for (int i = 0; i < runs; ++i) native.push_back(s.wd->execute_async(kNative, {folder})["ms"].get<double>());
  const double fresh = fresh_native_ms(folder, home, answers, log);
  auto round1 = [](double x) { return std::round(x * 10) / 10; };
  return {{"folder", folder}, {"tiles", tiles}, {"native_first_in_fresh_app_ms", round1(fresh)},
          {"native_ms", timings(native)}, {"in_page_ms", timings(in_dom)},
          {"painted_ms", timings(painted)}, {"page_after_answer_ms", timings(page)}};
}

// FOLDER's first map in each of `apps` fresh applications of each build (this one and any other
// named), taken in turn, beside a fresh application's first native answer measured before each
// round: one first map per application is all a run gives, and the figure moves with the load, so
// it is taken several times. The folder is scanned once before, so a cold disk cache is in no figure.
Json first_maps(const std::string& folder, int apps, const std::vector<std::string>& builds,
                const testing::TempDir& home, const std::string& answers, const std::string& log) {
  auto round1 = [](double x) { return std::round(x * 10) / 10; };
  auto each = [&](const std::vector<double>& v) {
    Json a = Json::array();
    for (double x : v) a.push_back(round1(x));
    return a;
  };
  fresh_native_ms(folder, home, answers, log);
  std::vector<double> native;
  std::vector<std::vector<double>> painted(builds.size()), page(builds.size()), over(builds.size());
  for (int i = 0; i < apps; ++i) {
    native.push_back(fresh_native_ms(folder, home, answers, log));
    for (size_t b = 0; b < builds.size(); ++b) {
      std::ofstream(answers, std::ios::trunc) << folder << '\n';
      AppSession s(home.path(), answers, log, {}, builds[b]);
      point_at_window(s.x->display());
      wait_in_page(*s.wd, "const b = [...document.querySelectorAll('aside.storage-sidebar button')]"
                          ".find((b) => b.textContent.trim() === 'Scan Home'); return b && !b.disabled");
      std::this_thread::sleep_for(2s);
      Json r = s.wd->execute_async(kScanToMap, {"Choose Folder"});
      painted[b].push_back(r["ms"].get<double>());
      over[b].push_back(r["ms"].get<double>() - native.back());
      if (r["answer"].is_number()) page[b].push_back(r["ms"].get<double>() - r["answer"].get<double>());
    }
  }
  double load[3] = {0, 0, 0};
  ::getloadavg(load, 3);
  Json out = {{"folder", folder}, {"load_at_end", {round1(load[0]), round1(load[1]), round1(load[2])}},
              {"native_first_in_fresh_app_ms", each(native)}, {"builds", Json::array()}};
  for (size_t b = 0; b < builds.size(); ++b) {
    out["builds"].push_back({{"build", builds[b].empty() ? "this" : builds[b]}, {"painted_first_ms", each(painted[b])},
                             {"page_after_answer_first_ms", each(page[b])}, {"painted_over_native_ms", each(over[b])},
                             {"median_painted_over_native_ms", round1(median(over[b]))}});
  }
  return out;
}

// The system view shown, sampling once a second, in a fresh application: the share of the app's
// group (the native sampler included) over 8 s, after its first ten seconds of samples. With
// `hide_body`, its stage body is not displayed: the view still samples and renders, but draws
// only the live dot.
Json system_view_share(const testing::TempDir& home, const std::string& answers, const std::string& log,
                       bool hide_body = false) {
  AppSession s(home.path(), answers, log + "-system");
  point_at_window(s.x->display());
  wait_in_page(*s.wd, "const b = [...document.querySelectorAll('aside:not([hidden]) [role=tab]')]"
                      ".find((b) => b.textContent.trim() === 'System'); b?.click(); return !!b;");
  wait_in_page(*s.wd, "return !!document.querySelector('main:not([hidden]) .comp-grid')");
  if (hide_body) {
    s.wd->execute("const style = document.createElement('style');"
                  "style.textContent = '.system-body { display: none !important; }';"
                  "document.head.append(style); return true;");
  }
  Json share = share_json(resting_share(s, 8s));
  share["samples"] = s.wd->execute("return Number(document.querySelector('main:not([hidden]) .tick-bars').dataset.bars)");
  return share;
}

// The part of the system view's share that no drawing of its cards can take away, in the empty
// storage view of a fresh application: the page asking for the snapshot once a second and
// parsing it, then the same with a flat box as wide as the system view's cards changed after
// each answer, one row high (one frame a second, the least any live view paints), then as high as
// the first row of cards with the stage bar (what a sample repaints every second) and as high as
// the stage (what it repaints when the process table changes too).
constexpr const char* kSnapshotEachSecond = R"JS(
const bridge = window.webkit.messageHandlers.zelvo;
setInterval(() => {
  bridge.postMessage(JSON.stringify({ cmd: 'system_stats', args: {} })).then((reply) => {
    window.__snapshot = JSON.parse(reply);
    if (window.__box) window.__box.style.backgroundColor = (window.__flips = (window.__flips || 0) + 1) % 2 ? '#101011' : '#101010';
  });
}, 1000);
return true;
)JS";

constexpr const char* kBoxRows = R"JS(
const [rows] = arguments;
if (!window.__box) {
  window.__box = document.createElement('div');
  window.__box.style.cssText = 'position:fixed;left:290px;top:16px;width:972px;background:#101010';
  document.body.append(window.__box);
}
window.__box.style.height = rows + 'px';
return true;
)JS";

Json sampling_floor(const testing::TempDir& home, const std::string& answers, const std::string& log) {
  AppSession s(home.path(), answers, log + "-floor");
  point_at_window(s.x->display());
  wait_in_page(*s.wd, "const b = [...document.querySelectorAll('aside.storage-sidebar button')]"
                      ".find((b) => b.textContent.trim() === 'Scan Home'); return b && !b.disabled");
  wait_in_page(*s.wd, kStill, 30s);
  Json out = {{"storage_at_rest", share_json(resting_share(s, 8s))}};
  s.wd->execute(kSnapshotEachSecond);
  out["snapshot_each_second_nothing_drawn"] = share_json(resting_share(s, 8s));
  Json boxes = Json::object();
  for (int rows : {1, 228, 745}) {
    s.wd->execute(kBoxRows, {rows});
    boxes[std::to_string(rows)] = share_json(resting_share(s, 8s));
  }
  out["snapshot_and_a_changed_box_each_second_by_rows"] = boxes;
  return out;
}

// The system view sampling, and beside it the floor: what no drawing of its cards takes away and
// the view with its stage body not displayed.
std::pair<Json, Json> system_figures(const testing::TempDir& home, const std::string& answers, const std::string& log) {
  Json sampling = system_view_share(home, answers, log);
  Json floor = sampling_floor(home, answers, log);
  floor["system_view_with_its_stage_body_not_displayed"] = system_view_share(home, answers, log, true);
  return {sampling, floor};
}


// Clock ticks of each kind of process in a group, by its short name (the application, WebKit's web
// and network processes, the bus).
std::map<std::string, long> group_ticks_by_name(pid_t group) {
  std::map<std::string, long> out;
  DIR* proc = ::opendir("/proc");
  if (!proc) return out;
  while (const dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f;
    for (std::string w; fields >> w && f.size() < 13;) f.push_back(w);
    if (f.size() < 13 || std::stol(f[2]) != group) continue;
    out[text.substr(open + 1, close - open - 1)] += std::stol(f[11]) + std::stol(f[12]);
  }
  ::closedir(proc);
  return out;
}

// The first seconds of a fresh application that nobody touches, its window in focus as a user's
// is: from its first paint (the empty storage view drawn, two frames after its mascot is in the
// page), the share of one core of each second, the application's group and the X server together,
// and the mean over the span that counts, from 2 s after the first paint. `still` holds the
// mascot still from the first paint, so what is left is the page's warm-up and everything else.
Json first_seconds(const testing::TempDir& home, const std::string& answers, const std::string& log, bool still,
                   const std::string& build) {
  constexpr int kSeconds = 16;
  constexpr int kFrom = 2;
  AppSession s(home.path(), answers, log + "-start", {}, build);
  point_at_window(s.x->display());
  wait_in_page(*s.wd, "return !!document.querySelector('main.storage-stage .mascot')");
  s.wd->execute_async("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));");
  const auto painted = std::chrono::steady_clock::now();
  if (still) {
    // Cancelled through the page's own animation objects: the page's policy admits no style
    // element of the bench's. A cancelled CSS animation stays so until its name changes.
    s.wd->execute("document.getAnimations().filter((a) => a.animationName?.startsWith('mascot-')).forEach((a) => a.cancel());"
                  "return true;");
  }
  const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
  std::vector<double> each;
  std::map<std::string, long> from_app = group_ticks_by_name(s.app->pid()), to_app;
  long x_before = group_ticks(s.x->pid()), x_at_from = 0;
  std::map<std::string, long> app_at_from;
  long total_before = 0;
  for (const auto& [name, t] : from_app) total_before += t;
  total_before += x_before;
  for (int i = 1; i <= kSeconds; ++i) {
    std::this_thread::sleep_until(painted + std::chrono::seconds(i));
    auto app = group_ticks_by_name(s.app->pid());
    long x = group_ticks(s.x->pid());
    long total = x;
    for (const auto& [name, t] : app) total += t;
    each.push_back(std::round(10000.0 * (total - total_before) / hz) / 100);
    total_before = total;
    if (i == kFrom) {
      app_at_from = app;
      x_at_from = x;
    }
    to_app = std::move(app);
    if (i == kSeconds) {
      Json by = Json::object();
      for (const auto& [name, t] : to_app) {
        const long spent = t - (app_at_from.count(name) ? app_at_from[name] : 0);
        by[name] = std::round(10000.0 * spent / hz / (kSeconds - kFrom)) / 100;
      }
      by["Xvfb"] = std::round(10000.0 * (x - x_at_from) / hz / (kSeconds - kFrom)) / 100;
      double mean = 0;
      for (int k = kFrom; k < kSeconds; ++k) mean += each[static_cast<size_t>(k)];
      mean /= kSeconds - kFrom;
      // The first second from which every later one stays under 1 %.
      int rests = kSeconds;
      while (rests > 0 && each[static_cast<size_t>(rests - 1)] < 1.0) --rests;
      const bool resting = s.wd->execute(kStill) == true;
      return {{"percent_each_second_after_first_paint", each},
              {"mean_percent_from_2s_to_16s", std::round(mean * 100) / 100},
              {"by_process_from_2s_to_16s", by},
              {"rests_from_second", rests},
              {"animations_over_at_16s", resting}};
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // `system [REPEATS]`: only the system view's figures, each in REPEATS fresh applications, since
  // one 8 s figure moves by half a point from run to run.
  const bool system_only = argc > 1 && std::string(argv[1]) == "system";
  const bool first_only = argc > 1 && std::string(argv[1]) == "first";
  const bool start_only = argc > 1 && std::string(argv[1]) == "start";
  const int runs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 7;
  const std::string other = argc > 2 ? argv[2] : "/usr";
  try {
    auto t0 = std::chrono::steady_clock::now();
    const Acceleration choice = choose_acceleration(probe_gpu());
    const double probe_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();

    testing::TempDir home;
    write_fixture_home(home);
    const std::string answers = home.write("dialog-answers");
    const std::string log = "/tmp/zelvo-page-bench";
    if (system_only) {
      Json sampling = Json::array(), floors = Json::array();
      for (int i = 0, repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3; i < repeats; ++i) {
        auto [view, floor] = system_figures(home, answers, log);
        sampling.push_back(view);
        floors.push_back(floor);
      }
      std::printf("%s\n", Json{{"system_view_sampling_percent_of_one_core_over_8s", sampling},
                               {"sampling_floor_percent_of_one_core_over_8s", floors}}.dump().c_str());
      return 0;
    }
    if (start_only) {
      // Taken in turn, so a change in the machine's load falls on every build alike.
      std::vector<std::string> builds{""};
      for (int i = 3; i < argc; ++i) builds.emplace_back(argv[i]);
      std::vector<Json> as_is(builds.size(), Json::array()), still(builds.size(), Json::array());
      for (int i = 0, apps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3; i < apps; ++i) {
        for (size_t b = 0; b < builds.size(); ++b) {
          as_is[b].push_back(first_seconds(home, answers, log, false, builds[b]));
          still[b].push_back(first_seconds(home, answers, log, true, builds[b]));
        }
      }
      auto means = [](const Json& runs) {
        Json out = Json::array();
        for (const auto& r : runs) out.push_back(r["mean_percent_from_2s_to_16s"]);
        return out;
      };
      double load[3] = {0, 0, 0};
      ::getloadavg(load, 3);
      Json out = {{"acceleration", choice == Acceleration::off ? "off" : "webkit default"},
                  {"load_at_end", {load[0], load[1], load[2]}},
                  {"builds", Json::array()}};
      for (size_t b = 0; b < builds.size(); ++b) {
        out["builds"].push_back({{"build", builds[b].empty() ? "this" : builds[b]},
                                 {"mean_percent_from_2s_to_16s", {{"as_is", means(as_is[b])}, {"mascot_held_still", means(still[b])}}},
                                 {"as_is", as_is[b]},
                                 {"mascot_held_still", still[b]}});
      }
      std::printf("%s\n", out.dump().c_str());
      return 0;
    }
    if (first_only) {
      const int apps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
      std::vector<std::string> builds{""};
      for (int i = 4; i < argc; ++i) builds.emplace_back(argv[i]);
      std::printf("%s\n", first_maps(argc > 3 ? argv[3] : "/usr", apps, builds, home, answers, log).dump().c_str());
      return 0;
    }
    Json idle = Json::object(), none;
    Json home_scan = scan_folder("Scan Home", home.path(), runs, home, answers, log, idle);
    Json other_scan = scan_folder("Choose Folder", other, runs, home, answers, log, none);
    auto [system_view, floor] = system_figures(home, answers, log);
    Json out = {{"acceleration", choice == Acceleration::off ? "off" : "webkit default"},
                {"probe_ms", std::round(probe_ms * 1000) / 1000},
                {"runs", runs},
                {"home", home_scan},
                {"other", other_scan},
                {"resting_percent_of_one_core_over_8s", idle},
                {"system_view_sampling_percent_of_one_core_over_8s", system_view},
                {"sampling_floor_percent_of_one_core_over_8s", floor}};
    std::printf("%s\n", out.dump().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "page_bench: %s\n", e.what());
    return 1;
  }
}
