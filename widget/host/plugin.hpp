#pragma once
// What the host does without a display: loading the plug-in, its clock, the families' sizes, and
// rendering an entry to a PNG file.
#include <optional>
#include <string>

#include "zelvo_widget.h"

namespace zelvo::widget_host {

struct Loaded {
  const ZelvoWidget* widget = nullptr;  // null when loading failed
  std::string error;
};

// dlopen, the entry point, and its interface version checked both ways. The plug-in stays loaded.
Loaded load_plugin(const std::string& path);

// ZelvoWidgets.so beside the host's own executable, else where the install puts it.
std::string default_plugin_path();

struct Size {
  double width, height;
};
// The sizes the system gives each family, in points.
Size family_size(ZelvoFamily family);
const char* family_name(ZelvoFamily family);

// The wall clock, which dates the entries, and the steady clock that the wait for a reload is
// measured by: it goes on through a suspend and never moves when the wall clock is set. For
// tests, a file holding "WALL [STEADY]" as decimal seconds, read at every look (the last good
// values stay when it cannot be read; without STEADY the system's steady clock counts).
class Clock {
 public:
  explicit Clock(std::string file = {}) : file_(std::move(file)) {}
  double now();
  double steady();
  bool injected() const { return !file_.empty(); }
  static double c_now(void* clock) { return static_cast<Clock*>(clock)->now(); }

 private:
  void read_file();
  std::string file_;
  double last_ = 0;
  double last_steady_ = -1;  // none given yet
};

// Whether the folder that PNG files are to be written into is there: its error text when not.
std::optional<std::string> png_folder_problem(const std::string& dir);

// Draws `entry` at `scale` pixels per point into a PNG file, as a placeholder (its figures left
// blank) when `placeholder`. The error text on failure names the file and the system's reason.
std::optional<std::string> render_png(const ZelvoWidget& widget, const ZelvoEntry& entry, ZelvoFamily family, double scale,
                                      bool placeholder, const std::string& path);

}  // namespace zelvo::widget_host
