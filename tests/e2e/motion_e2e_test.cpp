// The window's own cost: the page's endless motion holds still while its window is not focused
// and plays on once it is; without acceleration the page knows, and its glass stays opaque.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "e2e/harness.hpp"
#include "platform/gpu.hpp"
#include "shell/renderer_choice.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {
namespace {

const std::string kOut = std::string(ZELVO_BUILD_DIR) + "/e2e";

// The mascot's animations on the empty storage stage, by play state.
constexpr const char* kMascotStates = R"JS(
const states = document.getAnimations()
  .filter((a) => a.animationName?.startsWith('mascot-') && a.effect?.target?.closest?.('.placeholder-art'))
  .map((a) => a.playState);
return states.length ? states : null;
)JS";

TEST(Motion, TheMascotHoldsStillWhileTheWindowIsUnfocused) {
  std::filesystem::create_directories(kOut);
  testing::TempDir home;
  write_fixture_home(home);
  AppSession session(home.path(), home.write("dialog-answers"), kOut + "/motion");
  WebDriver& wd = *session.wd;
  point_at_window(session.x->display());

  auto running = "const s = (() => {" + std::string(kMascotStates) + "})(); return s && s.includes('running') ? s : null;";
  Json before = wait_in_page(wd, "return document.hasFocus() && (() => {" + running + "})()");
  ASSERT_TRUE(before.is_array()) << "the mascot never moved in the focused window";

  {
    FocusThief other(session.x->display());
    Json paused = wait_in_page(wd, "const s = (() => {" + std::string(kMascotStates) +
                                       "})(); return s && !document.hasFocus() && s.every((p) => p === 'paused') ? s : null;",
                               30s);
    EXPECT_TRUE(paused.is_array()) << wd.execute(kMascotStates);
    // Still paused a moment later: nothing restarts it behind the page's back.
    EXPECT_EQ(wd.execute("return document.getAnimations().filter((a) => a.playState === 'running' && "
                         "a.animationName?.startsWith('mascot-')).length"),
              0);
  }
  // Focused again, the greeting goes on where it stopped.
  EXPECT_TRUE(wait_in_page(wd, "return document.hasFocus() && (() => {" + running + "})()", 30s).is_array());
}

// Without acceleration a greeting costs a good part of a processor: a view shown again does not
// replay it, whether it ended or was cut short by leaving the view.
TEST(Motion, WithoutAccelerationEachViewGreetsOncePerRun) {
  std::filesystem::create_directories(kOut);
  testing::TempDir home;
  write_fixture_home(home);
  AppSession session(home.path(), home.write("dialog-answers"), kOut + "/greeting");
  WebDriver& wd = *session.wd;
  point_at_window(session.x->display());
  if (wd.execute("return document.documentElement.classList.contains('unaccelerated')") != true) {
    GTEST_SKIP() << "this machine's web view is accelerated";
  }
  auto running = "const s = (() => {" + std::string(kMascotStates) + "})(); return s && s.includes('running') ? s : null;";
  ASSERT_TRUE(wait_in_page(wd, running).is_array()) << "the mascot never greeted";
  auto tab = [&](const char* name) {
    wd.execute(std::string("[...document.querySelectorAll('aside.sidebar:not([hidden]) [role=tab]')].find((t) => "
                           "t.textContent === '") + name + "').click(); return true;");
  };
  tab("Apps");
  // Hidden for at least a frame, so its animations stop and start again when it is shown.
  ASSERT_EQ(wait_in_page(wd, R"JS(
    const moving = document.getAnimations().filter((a) => a.animationName?.startsWith('mascot-') &&
      a.effect?.target?.closest?.('.placeholder-art')?.closest('main.stage')?.hidden).length;
    return document.querySelector('main.stage:not([hidden]) .placeholder-art') && moving === 0 ? true : null;
  )JS", 60s), true);
  wd.execute("return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));");
  tab("Storage");
  wd.execute("window.__back = performance.now(); return true;");
  // At rest long before a replayed greeting (ten seconds) could have ended by itself.
  Json rest = wait_in_page(wd, R"JS(
    const m = document.querySelector('main.stage:not([hidden]) .placeholder-art');
    const moving = document.getAnimations().filter((a) => a.animationName?.startsWith('mascot-') &&
      a.effect?.target?.closest?.('main.stage:not([hidden])')).length;
    return m && m.classList.contains('resting') && moving === 0 ? performance.now() - __back : null;
  )JS", 60s);
  ASSERT_TRUE(rest.is_number()) << wd.execute(kMascotStates);
  EXPECT_LT(rest.get<double>(), 8000) << rest;
  screenshot(wd, kOut + "/greeting-rest.png");
}

// The background each glass surface gets, drawn from the page's own stylesheets.
constexpr const char* kGlassBackgrounds = R"JS(
const out = {};
for (const [name, html] of [
  ['tooltip', '<div class="tooltip"></div>'],
  ['tile menu', '<div class="tile-menu"></div>'],
  ['search panel', '<div class="search-overlay"><div class="search-panel"></div></div>'],
  ['panel title', '<aside class="sidebar"><div class="sidebar-scroll"><section class="panel"><div class="panel-title"></div></section></div></aside>'],
]) {
  const box = document.createElement('div');
  box.innerHTML = html;
  document.body.append(box);
  const surface = box.querySelector(name === 'search panel' ? '.search-panel' : name === 'panel title' ? '.panel-title' : 'div');
  out[name] = getComputedStyle(surface).backgroundColor;
  box.remove();
}
return out;
)JS";

TEST(Rendering, WithoutAccelerationThePageIsToldAndItsGlassIsOpaque) {
  std::filesystem::create_directories(kOut);
  testing::TempDir home;
  write_fixture_home(home);
  AppSession session(home.path(), home.write("dialog-answers"), kOut + "/rendering");
  WebDriver& wd = *session.wd;
  ASSERT_EQ(wait_in_page(wd, "return document.querySelector('aside.storage-sidebar') && true"), true);

  // The same probe and choice the shell made for this machine.
  const bool off = choose_acceleration(probe_gpu()) == Acceleration::off;
  EXPECT_EQ(wd.execute(std::string("return document.documentElement.classList.contains('") + kUnacceleratedClass + "')"),
            off);
  Json backgrounds = wd.execute(kGlassBackgrounds);
  ASSERT_TRUE(backgrounds.is_object()) << backgrounds;
  for (const auto& [surface, colour] : backgrounds.items()) {
    // An opaque colour is written rgb(...); a translucent one rgba(...).
    const std::string text = colour.get<std::string>();
    EXPECT_EQ(text.rfind("rgb(", 0) == 0, off) << surface << ": " << text;
  }
}

}  // namespace
}  // namespace zelvo::e2e
