#pragma once
// The GTK main loop is the only thread that touches GTK or WebKit objects; work from the runtime's
// threads hops onto it.
#include <functional>

namespace zelvo {

// Called once, on the thread that will run the loop, before it starts.
void mark_main_loop_thread();

// Runs `fn` on the main loop: at once when already there, else as soon as the loop is idle.
void on_main_loop(std::function<void()> fn);

}  // namespace zelvo
