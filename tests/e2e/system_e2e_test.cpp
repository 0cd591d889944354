// The system view through the real application: it samples once a second, its charts move, the
// busiest processes include the test's own `sleep`, and quitting that through the view (scripted
// OK) ends it. Screenshots of the overview and of every detail section go to build/e2e.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "e2e/harness.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {
namespace {

const std::string kOut = std::string(ZELVO_BUILD_DIR) + "/e2e";

constexpr const char* kHelpers = R"JS(
window.__s = {
  stage: () => [...document.querySelectorAll('main.stage')].find((m) => !m.hidden),
  side: () => [...document.querySelectorAll('aside.sidebar')].find((a) => !a.hidden),
  bars: (i) => Number(__s.stage().querySelectorAll('.tick-bars')[i]?.dataset.bars ?? 0),
  drawn: (i) => __s.stage().querySelectorAll('.tick-bars')[i].style.getPropertyValue('--bars'),
  row: (pid) => [...__s.stage().querySelectorAll('.ptable tbody tr')].find((r) => r.children[1].textContent === String(pid)),
  link: (title) => [...__s.side().querySelectorAll('.metric-link')].find((b) => b.textContent === title),
};
return true;
)JS";

// Records when the page asked each command and when its answers came, so the test waits on what
// was sampled rather than on the clock: a loaded machine only makes both later.
constexpr const char* kAnswerTap = R"JS(
const handler = window.webkit.messageHandlers.zelvo;
// Held by the page: a wrapper that nothing holds may be collected, and the next lookup would give
// a fresh one without the tap.
window.__handler = handler;
const post = handler.postMessage.bind(handler);
window.__asked = {};
window.__answers = {};
handler.postMessage = (message) => {
  const cmd = JSON.parse(message).cmd;
  (window.__asked[cmd] ??= []).push(performance.now());
  return post(message).then((reply) => {
    (window.__answers[cmd] ??= []).push(performance.now());
    return reply;
  });
};
return true;
)JS";

// A stand-in battery in the page's answers, for the look of the battery section on a machine that
// has none: the bridge's reply to system_stats gains one, everything else passes unchanged.
constexpr const char* kStandInBattery = R"JS(
const handler = window.webkit.messageHandlers.zelvo;
window.__handler = handler;
const post = handler.postMessage.bind(handler);
const battery = { percent: 64, charging: false, plugged_in: false, fully_charged: false, cycle_count: 212,
  health: 93.5, design_capacity: 5200, current_capacity: 4862, temperature: 31.4, minutes_remaining: 204,
  watts: -9.6, voltage: 11.62, amperage: -0.83, adapter_name: null, adapter_watts: null, power_in: 0,
  system_load: 9.6, battery_flow: -9.6, adapter_loss: 0 };
handler.postMessage = (message) => post(message).then((reply) => {
  if (JSON.parse(message).cmd !== 'system_stats') return reply;
  const answer = JSON.parse(reply);
  if (answer.ok) answer.value.battery = battery;
  return JSON.stringify(answer);
});
return handler.postMessage !== post;
)JS";

// A child named "sleep" that keeps part of a core busy: the snapshot lists the busiest and the
// largest processes only, and an idle sleep would be neither.
pid_t start_busy_sleep() {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_NAME, "sleep");
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) {
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
      while (std::chrono::steady_clock::now() < until) {
      }
      ::usleep(20000);
    }
  }
  return pid;
}

class SystemE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(kOut);
    answers_ = t_.write("dialog-answers");
    t_.mkdir("home");
    sleep_ = start_busy_sleep();
    ASSERT_GT(sleep_, 0);
    session_.emplace(t_ / "home", answers_, kOut + "/system");
  }
  void TearDown() override {
    session_.reset();
    if (sleep_ > 0 && !reaped_) {
      ::kill(sleep_, SIGKILL);
      ::waitpid(sleep_, nullptr, 0);
    }
  }

  // A wait on what the page shows ends when it shows it, or once the test's own limit is near: a
  // loaded machine only makes every answer later.
  Json until(const std::string& probe) { return wait_in_page(wd(), probe, left_of_test_limit()); }
  Json run(const std::string& body) { return wd().execute(body); }
  void shot(const std::string& name) { screenshot(wd(), kOut + "/" + name); }
  WebDriver& wd() { return *session_->wd; }

  // The wait status of the sleep once it has ended within the deadline.
  std::optional<int> sleep_ended(std::chrono::seconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(sleep_, &status, WNOHANG) == sleep_) {
        reaped_ = true;
        return status;
      }
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  testing::TempDir t_;
  std::string answers_;
  pid_t sleep_ = -1;
  bool reaped_ = false;
  std::optional<AppSession> session_;
};

TEST_F(SystemE2E, SamplesEverySecondListsTheSleepAndQuitsIt) {
  ASSERT_EQ(until("return document.querySelector('aside.sidebar') && true"), true);
  ASSERT_EQ(run(kHelpers), true);
  ASSERT_EQ(run(kAnswerTap), true);
  run("[...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'System').click(); return true;");
  ASSERT_EQ(until("return __s.bars(0) >= 1"), true);

  // Sampling: one bar per answered snapshot, and the snapshots asked a second apart, never closer.
  Json before = run("return __s.drawn(0)");
  ASSERT_EQ(until("return __s.bars(0) >= 6"), true);
  Json counts = run("return [__s.bars(0), __answers.system_stats.length]");
  EXPECT_LE(counts[0].get<int>(), counts[1].get<int>()) << counts;
  Json times = run("return __asked.system_stats");
  ASSERT_TRUE(times.is_array() && times.size() >= 6) << times;
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GE(times[i].get<double>() - times[i - 1].get<double>(), 900) << times;
  }
  EXPECT_NE(run("return __s.drawn(0)"), before);
  EXPECT_EQ(run("return __s.bars(1) >= 6 && __s.bars(2) === __s.bars(3)"), true);
  EXPECT_EQ(run("return __s.stage().querySelector('.stage-sub').textContent"), "live ");
  EXPECT_EQ(run("return document.querySelector('.tick-captions').textContent.endsWith('S AGONOW')"), true);
  EXPECT_EQ(run("return __s.link('Battery & Energy').disabled"), true);
  shot("system-overview.png");

  // The processor section lists the sleep among the busiest; quitting it ends it. The busy list is
  // sampled anew each second, and on a loaded machine the sleep may drop out of it at any moment:
  // the row is found and read, and later found and its button pressed, each in one step in the
  // page, retried while the row is missing.
  const std::string pid = std::to_string(sleep_);
  run("__s.link('Processor').click(); return true;");
  EXPECT_EQ(until("const r = __s.row(" + pid + "); return r ? r.children[0].textContent : null;"), "sleep");
  shot("system-cpu.png");
  std::ofstream(answers_, std::ios::trunc) << "OK\n";
  // Once confirmed, the request goes out only if the newest snapshot still lists the sleep; when
  // it dropped out meanwhile the banner says nothing was sent, and the row is pressed again once
  // it is back. Pressed once at a time: a second press after the request would force the sleep.
  EXPECT_EQ(until(R"JS(
    const text = document.querySelector('.banner.info .banner-text')?.textContent;
    if (text && !text.endsWith('nothing was sent.')) return text;
    if (text) {
      document.querySelector('.banner.info .icon-btn').click();
      window.__quitPressed = false;
      return null;
    }
    if (window.__quitPressed) return null;
    const r = __s.row()JS" + pid + R"JS();
    if (!r) return null;
    r.querySelector('.quit-btn').click();
    window.__quitPressed = true;
    return null;)JS"),
            "Asked sleep (pid " + pid + ") to quit.");
  auto status = sleep_ended(left_of_test_limit());
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), SIGTERM);
  EXPECT_EQ(until("return !__s.row(" + pid + ")"), true);

  run("document.querySelector('.banner.info .icon-btn').click(); __s.link('Memory').click(); return true;");
  ASSERT_EQ(until("return __s.stage().querySelectorAll('.ptable tbody tr').length > 0"), true);
  shot("system-memory.png");

  run("__s.link('Network').click(); return true;");
  // However long the first per-process reading takes, its answer ends the wait.
  ASSERT_EQ(until("return (__answers.process_network?.length ?? 0) > 0 && !__s.stage().querySelector('.detail .spinner') && "
                  "__s.stage().querySelector('.stage-title').textContent === 'Network'"), true);
  shot("system-network.png");

  ASSERT_EQ(run(kStandInBattery), true);
  ASSERT_EQ(until("return !__s.link('Battery & Energy').disabled"), true);
  run("__s.link('Battery & Energy').click(); return true;");
  ASSERT_EQ(until("return (__answers.process_energy?.length ?? 0) > 0 && !__s.stage().querySelector('.detail .spinner') && "
                  "!!__s.stage().querySelector('.hero')"), true);
  shot("system-battery.png");
}

// A power supply whose driver hands over figures no battery has (the lowest power over a negative
// voltage, no current): system_stats answers with the figures it could form, and the application
// goes on answering.
TEST(SystemE2EFigures, ImpossiblePowerSupplyFiguresAreAnsweredAndTheAppGoesOn) {
  std::filesystem::create_directories(kOut);
  testing::TempDir t;
  t.mkdir("home");
  for (auto [file, text] : {std::pair{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "50"},
                            {"power_now", "-9223372036854775808"}, {"voltage_now", "-1500"}}) {
    t.write(std::string("power_supply/BAT0/") + file, std::string(text) + "\n");
  }
  AppSession session(t / "home", t.write("dialog-answers"), kOut + "/power-supply",
                     {{"ZELVO_TEST_POWER_SUPPLY", t / "power_supply"}});
  ASSERT_EQ(wait_in_page(*session.wd, "return !!document.querySelector('aside.sidebar')"), true);
  Json first = call_in_page(*session.wd, "system_stats");
  ASSERT_TRUE(first.contains("value")) << first;
  const Json& battery = first["value"]["battery"];
  EXPECT_EQ(battery["percent"], 50.0) << battery;
  EXPECT_TRUE(battery["amperage"].is_null()) << battery;
  EXPECT_TRUE(battery["watts"].is_null()) << battery;
  EXPECT_EQ(call_in_page(*session.wd, "platform")["value"], "linux");
  EXPECT_TRUE(call_in_page(*session.wd, "system_stats").contains("value"));
  EXPECT_FALSE(session.app->wait(std::chrono::milliseconds(0))) << "the application ended";
}

}  // namespace
}  // namespace zelvo::e2e
