/*
 * Checks that kill_refusal gives each process its one reason for refusal, or none, for a caller
 * whose uid is `me`. It also checks that is_killable agrees, and that thread_refusal words its
 * message as expected.
 */
#include "system/kill_rules.hpp"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(KillRules, EachRefusalItsOwnReason) {
  constexpr std::uint32_t me = 1000;
  struct Case { ProcessFacts facts; std::optional<std::string> refusal; };
  // Pid 1 is refused as init before anything else is checked. Names must match exactly, so
  // "Pipewire" with a capital letter is not refused. An unknown uid counts as another user's, and
  // a uid 0 process of this app gets the app's own refusal.
  const Case cases[] = {
      {{.pid = 1, .name = "systemd", .uid = 0}, "Refusing to signal the init process."},
      // The application comes before everything that may also be true of it.
      {{.pid = 40, .name = "WebKitWebProcess", .uid = 0, .of_this_app = true}, "That is Zelvo itself."},
      {{.pid = 41, .name = "pipewire", .uid = me, .of_this_app = true}, "That is Zelvo itself."},
      {{.pid = 2, .name = "kthreadd", .uid = 0, .kernel_thread = true},
       "kthreadd is part of the system's kernel and cannot be stopped."},
      {{.pid = 50, .name = "pipewire", .uid = me},
       "pipewire plays the sound of your session, stopping it would silence every program."},
      {{.pid = 51, .name = "pulseaudio", .uid = me},
       "pulseaudio plays the sound of your session, stopping it would silence every program."},
      {{.pid = 52, .name = "gnome-shell", .uid = me},
       "gnome-shell keeps your login session running, stopping it would log you out."},
      {{.pid = 53, .name = "WindowServer", .uid = 0},
       "WindowServer keeps your login session running, stopping it would log you out."},
      {{.pid = 60, .name = "sleep", .uid = 0},
       "sleep belongs to another user, so it can only be stopped with administrator rights."},
      {{.pid = 61, .name = "sleep", .uid = std::nullopt},
       "sleep belongs to another user, so it can only be stopped with administrator rights."},
      {{.pid = 62, .name = "Pipewire", .uid = me}, std::nullopt},
      {{.pid = 63, .name = "editor", .uid = me}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kill_refusal(c.facts, me), c.refusal) << c.facts.name;
    // A process is killable exactly when kill_refusal gives no reason.
    EXPECT_EQ(is_killable(c.facts, me), !c.refusal) << c.facts.name;
  }
  // The message names the thread id first, then the owning process's name and pid.
  EXPECT_EQ(thread_refusal(4250, "corvel", 4242), "Thread 4250 belongs to corvel (process 4242); only a whole process can be stopped.");
}

}  // namespace
}  // namespace zelvo
