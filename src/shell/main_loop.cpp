#include "shell/main_loop.hpp"

#include <glib.h>

#include <thread>

namespace zelvo {
namespace {

// Owning the default context says nothing about which thread runs the loop: any thread may acquire
// it for a moment.
std::thread::id main_thread;

}  // namespace

void mark_main_loop_thread() { main_thread = std::this_thread::get_id(); }

void on_main_loop(std::function<void()> fn) {
  if (std::this_thread::get_id() == main_thread) {
    fn();
    return;
  }
  auto* heap = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace zelvo
