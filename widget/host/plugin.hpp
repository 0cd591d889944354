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

// The wall clock, or, for tests, a file holding the seconds since 1970 as decimal text, read at
// every look (the last good value stays when the file cannot be read).
class Clock {
 public:
  explicit Clock(std::string file = {}) : file_(std::move(file)) {}
  double now();
  bool injected() const { return !file_.empty(); }
  static double c_now(void* clock) { return static_cast<Clock*>(clock)->now(); }

 private:
  std::string file_;
  double last_ = 0;
};

// Draws `entry` at `scale` pixels per point into a PNG file. The error text on failure.
std::optional<std::string> render_png(const ZelvoWidget& widget, const ZelvoEntry& entry, ZelvoFamily family, double scale,
                                      const std::string& path);

}  // namespace zelvo::widget_host
