// The page's endless motion holds still while its window is not focused, and plays on once it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "e2e/harness.hpp"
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

}  // namespace
}  // namespace zelvo::e2e
