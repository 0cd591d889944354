#pragma once
// What the platform commands ask of the desktop. Linux and macOS each implement this header.
// Every function here runs on the main thread (the quick commands) and returns at once: none
// waits on a bus, a child program or the disk beyond a stat.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace zelvo::desktop {

// "linux" or "macos": the page picks its wording from it. Any thread; does not block.
std::string_view platform_name();

// The running executable's path as bytes, or none when the system cannot say. Any thread; one
// readlink.
std::optional<std::string> executable_path();

// Any thread; on macOS a few opens of protected files, none read.
bool has_full_disk_access();

// Shows the system setting that grants full disk access. Main thread; starts a child program
// and does not wait for it.
Result<Done> open_full_disk_access_settings();

// How long a reveal's later steps may take, and who hears how it ended.
struct RevealOptions {
  std::chrono::milliseconds bus_wait{std::chrono::seconds(5)};    // connecting to the session bus
  std::chrono::milliseconds show_wait{std::chrono::seconds(15)};  // the file manager's answer, start included
  // Linux: told on the main loop once the reveal has ended, done or why nothing was shown (that is
  // also written to standard error, since the page has had its answer). macOS has nothing later.
  std::function<void(const Result<Done>&)> ended;
};

// Shows the item in the file manager. Main thread, and that thread's main loop must run: the
// answer comes at once (an item that is not there, found by one stat, is its only error), and
// the rest goes on from the loop, each wait bounded by `options`. Linux asks the session bus's
// file manager, and opens the item's folder with the folder application when there is none or it
// fails; macOS starts `open -R` and does not wait for it.
Result<Done> reveal_item(const std::string& path, const RevealOptions& options = {});

}  // namespace zelvo::desktop
