#pragma once
// The fatal start-up paths: each writes one line on standard error and ends with status 101.
#include <functional>
#include <string>

namespace zelvo {

inline constexpr int kStartupFailureStatus = 101;

// Runs `build` on a thread named for its job with an 8 MiB stack and waits for it. A thread that
// cannot be created, or a build that throws, ends the process with status 101.
void build_on_startup_thread(const std::function<void()>& build);

// The shell could not start with the context.
[[noreturn]] void fail_to_run(const std::string& shell_error);

}  // namespace zelvo
