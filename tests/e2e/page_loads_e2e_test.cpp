// The page reaches nothing outside its own origin: a listener on the loopback interface sees no
// connection at all while the page tries every kind of load at it. Each of the two guards holds
// alone: the page's policy refuses what the shell's filter lets through (data: scripts and frames,
// inline styles), the filter what the policy lets through; and the filter's store is gone.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "e2e/harness.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {
namespace {

const std::string kOut = std::string(ZELVO_BUILD_DIR) + "/e2e";

// Notes every connection made to it, with the first line of what it was sent (empty when nothing
// came: a bare connection counts too), and answers each with an empty page.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      throw std::runtime_error("cannot listen on the loopback interface");
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~Listener() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  int port() const { return port_; }
  std::vector<std::string> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string got;
      pollfd q{c, POLLIN, 0};
      char buf[4096];
      while (got.find("\r\n") == std::string::npos && ::poll(&q, 1, 1000) > 0) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        seen_.push_back(got.substr(0, got.find("\r\n")));
      }
      static constexpr std::string_view kAnswer =
          "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: 0\r\n"
          "Connection: close\r\n\r\n";
      ::send(c, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::vector<std::string> seen_;
  std::thread thread_;
};

// Every way the page could load something from `base`, each settled (or given up on after a few
// seconds); answers how each ended and the policy violations reported meanwhile.
constexpr const char* kTryEveryLoad = R"JS(
const [base, done] = arguments;
const socketBase = base.replace(/^http/, 'ws');
const violations = [];
document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
const ended = {};
const within = (ms, p) => Promise.race([p, new Promise((ok) => setTimeout(() => ok('pending'), ms))]);
const attempt = (name, start) => {
  let p;
  try { p = Promise.resolve(start()); } catch (e) { p = Promise.resolve('threw ' + e.name); }
  return within(4000, p.then((v) => v, (e) => 'rejected ' + (e && e.name))).then((v) => { ended[name] = v; });
};
const element = (tag, props, event = ['load', 'error']) => new Promise((ok) => {
  const el = Object.assign(document.createElement(tag), props);
  for (const name of event) el.addEventListener(name, () => ok(name));
  document.body.append(el);
});
const box = document.createElement('div');
box.style.cssText = `position:fixed;left:0;top:0;width:8px;height:8px;background-image:url("${base}/background.png")`;
document.body.append(box);
const sheet = document.createElement('div');
sheet.style.cssText = `position:fixed;left:8px;top:0;width:8px;height:8px;cursor:url("${base}/cursor.png"),auto;` +
  `mask-image:url("${base}/mask.png");border-image:url("${base}/border.png") 1`;
document.body.append(sheet);
Promise.all([
  attempt('img', () => element('img', { src: base + '/image.png' })),
  attempt('fetch no-cors', () => fetch(base + '/fetch', { mode: 'no-cors' }).then((r) => 'answered ' + r.type)),
  attempt('fetch', () => fetch(base + '/cors').then((r) => 'answered ' + r.status)),
  attempt('xhr', () => new Promise((ok) => {
    const x = new XMLHttpRequest();
    x.open('GET', base + '/xhr');
    x.onload = () => ok('load'); x.onerror = () => ok('error');
    x.send();
  })),
  attempt('websocket', () => new Promise((ok) => {
    const s = new WebSocket(socketBase + '/socket');
    s.onopen = () => ok('open'); s.onerror = () => ok('error');
  })),
  attempt('event source', () => new Promise((ok) => {
    const s = new EventSource(base + '/events');
    s.onopen = () => ok('open'); s.onerror = () => { s.close(); ok('error'); };
  })),
  attempt('beacon', () => navigator.sendBeacon(base + '/beacon', 'x') ? 'queued' : 'refused'),
  attempt('script', () => element('script', { src: base + '/script.js' })),
  attempt('stylesheet', () => element('link', { rel: 'stylesheet', href: base + '/style.css' })),
  attempt('preload', () => element('link', { rel: 'preload', as: 'image', href: base + '/preload.png' })),
  attempt('prefetch', () => element('link', { rel: 'prefetch', href: base + '/prefetch' })),
  attempt('preconnect', () => { element('link', { rel: 'preconnect', href: base }); return 'added'; }),
  attempt('iframe', () => element('iframe', { src: base + '/frame.html' })),
  attempt('object', () => element('object', { data: base + '/object.svg' })),
  attempt('video', () => element('video', { src: base + '/video.mp4', preload: 'auto' }, ['loadeddata', 'error'])),
  attempt('font', () => new FontFace('Away', `url("${base}/font.woff2")`).load().then(() => 'loaded')),
  attempt('style import', () => element('style', { textContent: `@import url("${base}/import.css");` })),
  attempt('svg image', () => {
    const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    const image = document.createElementNS('http://www.w3.org/2000/svg', 'image');
    image.setAttribute('href', base + '/svg-image.png');
    svg.append(image);
    document.body.append(svg);
    return new Promise((ok) => { image.onload = () => ok('load'); image.onerror = () => ok('error'); });
  }),
  attempt('link click', () => {
    const a = Object.assign(document.createElement('a'), { href: base + '/followed', ping: base + '/ping' });
    document.body.append(a);
    a.click();
    return 'clicked';
  }),
]).then(() => setTimeout(() => done({ ended, violations }), 1500));
)JS";

class PageLoads : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(kOut);
    std::string log = kOut + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (const char* suffix : {"-xvfb.log", "-app.log", "-driver.log"}) std::filesystem::remove(log + suffix);
    tmp_ = home_.mkdir("tmp");
    session_.emplace(home_.path(), home_.write("dialog-answers"), log,
                     std::map<std::string, std::optional<std::string>>{{"TMPDIR", tmp_}});
    ASSERT_EQ(wait_in_page(wd(), "return !!document.querySelector('.app .search-trigger');", 60s), true);
  }
  void TearDown() override { session_.reset(); }
  WebDriver& wd() { return *session_->wd; }

  testing::TempDir home_;
  std::string tmp_;
  std::optional<AppSession> session_;
};

TEST_F(PageLoads, NothingOffTheOriginIsReached) {
  Listener listener;
  std::string base = "http://127.0.0.1:" + std::to_string(listener.port());
  Json result = wd().execute_async(kTryEveryLoad, {base});
  ASSERT_TRUE(result.is_object()) << result;
  // Late loads (a style's image at the next paint, a connection ahead of a click) have had their
  // chance meanwhile.
  EXPECT_EQ(listener.seen(), std::vector<std::string>{}) << result.dump(1);
  for (const char* kind : {"img", "xhr", "websocket", "event source", "script", "stylesheet", "svg image", "video"}) {
    EXPECT_NE(result["ended"][kind], "load") << kind;
    EXPECT_NE(result["ended"][kind], "open") << kind;
  }
  EXPECT_TRUE(result["ended"]["fetch no-cors"].get<std::string>().starts_with("rejected")) << result.dump(1);
  // Nothing is looked up ahead of a load either, which a listener here would not see.
  EXPECT_EQ(wd().execute("const rel = document.createElement('link').relList;"
                         "return ['preconnect', 'dns-prefetch'].filter((k) => rel.supports(k));"),
            Json::array());
  // The page is still its own, whole.
  EXPECT_TRUE(wd().url().starts_with("zelvo://localhost/")) << wd().url();
  EXPECT_EQ(call_in_page(wd(), "platform")["value"], "linux");
}

// What one guard lets through the other refuses, so each holds where the other would not.
constexpr const char* kEachGuardAlone = R"JS(
const done = arguments[0];
const violations = [];
document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
const settled = (el, events) => new Promise((ok) => {
  for (const name of events) el.addEventListener(name, () => ok(name));
  document.body.append(el);
  setTimeout(() => ok('pending'), 3000);
});
const pixel = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABBAEAwS2OUAAAAABJRU5ErkJggg==';
const style = document.createElement('style');
style.textContent = 'body { --inline-style-applied: yes; }';
Promise.all([
  settled(Object.assign(new Image(), { src: pixel }), ['load', 'error']),
  settled(Object.assign(document.createElement('script'), { src: 'data:text/javascript,window.__dataScriptRan=1' }), ['load', 'error']),
  settled(Object.assign(document.createElement('iframe'), { src: 'data:text/html,<p>frame</p>' }), ['load']),
  settled(style, ['load', 'error']),
  // The policy's 'self' compares the host without regard to case, the filter as the origin lock.
  fetch('zelvo://LOCALHOST/index.html', { mode: 'no-cors' }).then((r) => 'answered ' + r.type, () => 'rejected'),
]).then(([image, script, frame, , capitals]) => setTimeout(() => done({
  image, capitals, violations,
  scriptRan: !!window.__dataScriptRan,
  frameShown: (() => { try { return !!document.querySelector('iframe').contentDocument?.querySelector('p'); } catch (e) { return 'opaque'; } })(),
  inlineStyle: getComputedStyle(document.body).getPropertyValue('--inline-style-applied').trim(),
}), 500));
)JS";

TEST_F(PageLoads, ThePolicyAndTheFilterEachHoldAlone) {
  Json result = wd().execute_async(kEachGuardAlone);
  ASSERT_TRUE(result.is_object()) << result;
  // The policy: the icons' data: images load; data: scripts and frames and inline styles do not,
  // though the filter passes data: and an inline style is no load at all.
  EXPECT_EQ(result["image"], "load") << result.dump(1);
  EXPECT_EQ(result["scriptRan"], false) << result.dump(1);
  EXPECT_NE(result["frameShown"], true) << result.dump(1);
  EXPECT_EQ(result["inlineStyle"], "") << result.dump(1);
  std::set<std::string> violated(result["violations"].begin(), result["violations"].end());
  EXPECT_EQ(violated, (std::set<std::string>{"script-src-elem", "frame-src", "style-src-elem"})) << result.dump(1);
  // The filter: another spelling of the origin's host, which the policy let through unreported.
  EXPECT_EQ(result["capitals"], "rejected") << result.dump(1);

  // The filter's store was a temporary folder, gone once the filter was in the view.
  EXPECT_TRUE(std::filesystem::is_empty(tmp_)) << std::filesystem::directory_iterator(tmp_)->path();
}

}  // namespace
}  // namespace zelvo::e2e
