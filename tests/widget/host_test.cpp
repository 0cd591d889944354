// zelvo-widget-host as a person starts it: PNG renders, a plug-in it must refuse, and the two
// windows under Xvfb, drawn again once the (injected) clock reaches the timeline's reload date.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "e2e/harness.hpp"
#include "support/temp_dir.hpp"

// Last: Xlib's macros (None, Bool, Status) clash with what comes before.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using zelvo::e2e::Process;
using zelvo::e2e::Spawn;
using zelvo::e2e::XServer;
using zelvo::testing::TempDir;

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::pair<int, int> png_size(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  std::pair<int, int> size{cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
  cairo_surface_destroy(s);
  return size;
}

int exit_code(Process& p) {
  auto status = p.wait(30s);
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

TEST(WidgetHost, RendersBothFamiliesToPngFilesAndExits) {
  TempDir dir;
  Process host(Spawn{{ZELVO_WIDGET_HOST, "--png", dir.path()}, {}, dir / "log"});
  ASSERT_EQ(exit_code(host), 0) << slurp(dir / "log");
  for (const char* name : {"small", "small-placeholder"}) EXPECT_EQ(png_size(dir / (std::string(name) + ".png")), std::pair(340, 340));
  for (const char* name : {"medium", "medium-placeholder"}) EXPECT_EQ(png_size(dir / (std::string(name) + ".png")), std::pair(728, 340));
  // For a person to look at: the placeholder and a live reading of each family.
  const std::string out = std::string(ZELVO_BUILD_DIR) + "/widget-renders";
  std::filesystem::create_directories(out);
  for (const char* name : {"small", "medium"}) {
    std::filesystem::copy_file(dir / (std::string(name) + ".png"), out + "/live-" + name + ".png",
                               std::filesystem::copy_options::overwrite_existing);
  }

  Process bad(Spawn{{ZELVO_WIDGET_HOST, "--png", dir / "missing"}, {}, dir / "bad-log"});
  EXPECT_EQ(exit_code(bad), 1);
  EXPECT_NE(slurp(dir / "bad-log").find("missing/small-placeholder.png"), std::string::npos) << slurp(dir / "bad-log");
}

TEST(WidgetHost, RefusesAPluginOfAnotherInterface) {
  TempDir dir;
  struct Case {
    std::string plugin, says;
  } cases[] = {
      {ZELVO_WRONG_VERSION_PLUGIN, "does not speak version 1 of the widget interface"},
      {"/nonexistent/ZelvoWidgets.so", "cannot load the widget plug-in"},
  };
  for (const auto& c : cases) {
    Process host(Spawn{{ZELVO_WIDGET_HOST, "--plugin", c.plugin, "--png", dir.path()}, {}, dir / "log"});
    EXPECT_EQ(exit_code(host), 1);
    EXPECT_NE(slurp(dir / "log").find(c.says), std::string::npos) << slurp(dir / "log");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "small.png"));
}

bool wait_for(const std::string& log, const std::string& text, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (slurp(log).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The top-level windows by title, through the X server.
struct Screen {
  Display* x;
  explicit Screen(const std::string& display) : x(XOpenDisplay(display.c_str())) {}
  ~Screen() {
    if (x) XCloseDisplay(x);
  }
  std::optional<Window> find(const std::string& title) {
    Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
    unsigned n = 0;
    std::optional<Window> found;
    if (!XQueryTree(x, root, &root, &parent, &children, &n)) return found;
    for (unsigned i = 0; i < n && !found; ++i) {
      char* name = nullptr;
      XWindowAttributes a{};
      if (XFetchName(x, children[i], &name) && name && title == name && XGetWindowAttributes(x, children[i], &a) &&
          a.map_state == IsViewable) {
        found = children[i];
      }
      if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
  }
  // The window's pixels written to a PNG file; the count of white ones (the texts).
  int capture(Window w, const std::string& file, int* width, int* height) {
    XWindowAttributes a{};
    XGetWindowAttributes(x, w, &a);
    *width = a.width;
    *height = a.height;
    XImage* image = XGetImage(x, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return -1;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.width, a.height);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    int white = 0;
    for (int y = 0; y < a.height; ++y) {
      for (int xx = 0; xx < a.width; ++xx) {
        const unsigned long p = XGetPixel(image, xx, y);
        reinterpret_cast<std::uint32_t*>(data + y * stride)[xx] = static_cast<std::uint32_t>(p & 0xFFFFFF);
        white += (p & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p >> 16 & 0xFF) > 200;
      }
    }
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, file.c_str());
    cairo_surface_destroy(s);
    XDestroyImage(image);
    return white;
  }
};

TEST(WidgetHost, ShowsBothFamiliesAndAsksAgainAtTheReloadDate) {
  TempDir dir;
  const std::string clock = dir.write("clock", "1000000\n");
  XServer xs(dir / "xvfb.log");
  const std::string log = dir / "host.log";
  Process host(Spawn{{ZELVO_WIDGET_HOST, "--clock", clock},
                     {{"DISPLAY", xs.display()}, {"GDK_BACKEND", "x11"}, {"NO_AT_BRIDGE", "1"}},
                     log});

  // The injected clock stands still through the reading, so the dates are exact.
  for (const char* family : {"small", "medium"}) {
    ASSERT_TRUE(wait_for(log, std::string(family) + ": drew the entry of 1000000.000, next timeline at 1000300.000", 60s))
        << slurp(log);
  }
  Screen screen(xs.display());
  ASSERT_NE(screen.x, nullptr);
  const std::string out = std::string(ZELVO_BUILD_DIR) + "/widget-renders";
  std::filesystem::create_directories(out);
  for (auto [title, w, h] : {std::tuple{"Zelvo (small)", 170, 170}, {"Zelvo (medium)", 364, 170}}) {
    auto window = screen.find(title);
    ASSERT_TRUE(window) << title;
    int width = 0, height = 0;
    const int white = screen.capture(*window, out + "/host-" + (w == 170 ? "small" : "medium") + ".png", &width, &height);
    EXPECT_EQ(width, w) << title;
    EXPECT_EQ(height, h) << title;
    EXPECT_GT(white, 100) << title << ": the figures are drawn";
  }

  // Not before the reload date...
  std::ofstream(clock) << "1000299.5\n";
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(slurp(log).find("drew the entry of 1000299.500"), std::string::npos) << slurp(log);
  // ...and again once it has come (as after a suspend: the clock jumps past it).
  std::ofstream(clock) << "1000400.25\n";
  for (const char* family : {"small", "medium"}) {
    EXPECT_TRUE(wait_for(log, std::string(family) + ": drew the entry of 1000400.250, next timeline at 1000700.250", 30s))
        << slurp(log);
  }
  host.stop();
}

}  // namespace
