// Page messages of many sizes through the real bridge, on the automation build under Xvfb: the
// page posts a Trash list of one path of about MiB mebibytes and times the answer; then a quick
// command is timed, to see the application go on. Beside each, the application's resident memory
// and its peak so far (the web view's own process copies the message as well; not counted).
// Prints one JSON line per size.
//
//   bridge_bench [MiB ...]     (default: 1 16 17 64 200)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.hpp"
#include "support/temp_dir.hpp"

using namespace zelvo;
using namespace zelvo::e2e;
using namespace std::chrono_literals;

namespace {

constexpr const char* kPost = R"JS(
const [bytes, done] = arguments;
const bridge = window.webkit.messageHandlers.zelvo;
const head = '{"cmd":"delete_to_trash","args":{"paths":["/';
const tail = '"]}}';
const text = head + 'p'.repeat(Math.max(0, bytes - head.length - tail.length)) + tail;
(async () => {
  let sent = performance.now();
  let reply;
  try {
    reply = await bridge.postMessage(text);
  } catch (e) {
    reply = 'thrown: ' + String(e);
  }
  const answered = performance.now() - sent;
  sent = performance.now();
  const platform = await bridge.postMessage(JSON.stringify({ cmd: 'platform', args: {} }));
  return [answered, performance.now() - sent, reply.slice(0, 200), platform];
})().then(done);
)JS";

// VmRSS and VmHWM of `pid` in MiB.
std::pair<double, double> memory_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  double rss = 0, hwm = 0;
  for (std::string key; in >> key;) {
    double kib = 0;
    if (key == "VmRSS:" && in >> kib) rss = kib / 1024;
    if (key == "VmHWM:" && in >> kib) hwm = kib / 1024;
  }
  return {rss, hwm};
}

// The application's process: the one whose environment has this session's HOME (the session's
// own process is the driver's launcher).
pid_t app_pid(const std::string& home) {
  const std::string want = "HOME=" + home;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(e.path() / "comm");
    std::string c;
    if (!std::getline(comm, c) || !c.starts_with("corvel")) continue;
    std::ifstream env(e.path() / "environ");
    for (std::string entry; std::getline(env, entry, '\0');) {
      if (entry == want) return static_cast<pid_t>(std::stol(name));
    }
  }
  return -1;
}

double round1(double x) { return static_cast<double>(static_cast<long long>(x * 10 + 0.5)) / 10; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atof(argv[i]));
  if (sizes.empty()) sizes = {1, 16, 17, 64, 200};
  testing::TempDir t;
  const std::string home = t.mkdir("home");
  AppSession s(home, t.write("dialog-answers"), t / "bridge-bench");
  WebDriver& wd = *s.wd;
  wait_in_page(wd, "return document.querySelector('aside.sidebar') && true");
  std::this_thread::sleep_for(1s);
  for (double mib : sizes) {
    const auto bytes = static_cast<long long>(mib * 1048576);
    const Json r = wd.execute_async(kPost, {bytes});
    const auto [rss, hwm] = memory_of(app_pid(home));
    std::printf("%s\n", json_text(Json{{"mib", mib},
                                       {"answer_ms", round1(r[0].get<double>())},
                                       {"next_quick_call_ms", round1(r[1].get<double>())},
                                       {"reply", r[2]},
                                       {"app_rss_mib", round1(rss)},
                                       {"app_peak_mib", round1(hwm)},
                                       {"app_running", !s.app->wait(0ms)}})
                            .c_str());
    std::fflush(stdout);
  }
  return 0;
}
