// zelvo-widget-host as a person starts it: PNG renders, a plug-in it must refuse, and the two
// windows under Xvfb, drawn again once the (injected) clock reaches the timeline's reload date.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <tuple>

#include "e2e/harness.hpp"
#include "support/temp_dir.hpp"
#include "support/x_windows.hpp"
#include "zelvo_widget.h"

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

  // The placeholder is drawn as one: nothing near white, which only the figures' texts are.
  for (const char* name : {"small-placeholder", "medium-placeholder"}) {
    cairo_surface_t* s = cairo_image_surface_create_from_png((dir / (std::string(name) + ".png")).c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << name;
    int white = 0;
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    for (int y = 0; y < h; ++y) {
      const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
      for (int x = 0; x < w; ++x) {
        std::uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        white += (v >> 16 & 255) > 200 && (v >> 8 & 255) > 200 && (v & 255) > 200;
      }
    }
    cairo_surface_destroy(s);
    EXPECT_EQ(white, 0) << name;
  }
}

// A folder that cannot take the files is said once, before any reading, and nothing is written.
TEST(WidgetHost, APngFolderThatIsNotThereIsSaidOnce) {
  TempDir dir;
  const std::string file = dir.write("a-file", "x");
  const struct {
    std::string folder, said;
  } cases[] = {{dir / "missing", dir / "missing" + ": the folder does not exist"},
               {dir / "missing/deeper", dir / "missing/deeper" + ": the folder does not exist"},
               {file, file + ": not a folder"}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string log = dir / ("log-" + std::to_string(++n));
    Process bad(Spawn{{ZELVO_WIDGET_HOST, "--png", c.folder}, {}, log});
    EXPECT_EQ(exit_code(bad), 1);
    EXPECT_EQ(slurp(log), "zelvo-widget-host: " + c.said + "\n");
  }
  if (::geteuid() != 0) {  // root writes into a read-only folder all the same
    const std::string shut = dir.mkdir("read-only");
    ::chmod(shut.c_str(), 0500);
    Process bad(Spawn{{ZELVO_WIDGET_HOST, "--png", shut}, {}, dir / "log-shut"});
    EXPECT_EQ(exit_code(bad), 1);
    EXPECT_EQ(slurp(dir / "log-shut"), "zelvo-widget-host: " + shut + "/small-placeholder.png: Permission denied\n");
  }
}

TEST(WidgetHost, RefusesAPluginOfAnotherInterface) {
  TempDir dir;
  struct Case {
    std::string plugin, says;
  } cases[] = {
      {ZELVO_WRONG_VERSION_PLUGIN,
       "does not speak version " + std::to_string(ZELVO_WIDGET_INTERFACE_VERSION) + " of the widget interface"},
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
  std::optional<Window> find(const std::string& title) { return zelvo::testing::viewable_window_named(x, title); }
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

// Until the first reading comes, each window shows the placeholder, drawn as one: no figure in
// white. Then the reading, whose figures are.
TEST(WidgetHost, TheWindowsShowAPlaceholderAsOneUntilTheReadingComes) {
  TempDir dir;
  const std::string gate = dir / "reading-may-start";
  XServer xs(dir / "xvfb.log");
  const std::string log = dir / "host.log";
  Process host(Spawn{{ZELVO_WIDGET_HOST, "--plugin", ZELVO_HELD_READING_PLUGIN},
                     {{"DISPLAY", xs.display()}, {"GDK_BACKEND", "x11"}, {"NO_AT_BRIDGE", "1"},
                      {"ZELVO_TEST_READING_GATE", gate}},
                     log});
  for (const char* family : {"small", "medium"}) {
    ASSERT_TRUE(wait_for(log, std::string(family) + ": drew the placeholder", 60s)) << slurp(log);
  }
  std::this_thread::sleep_for(300ms);
  Screen screen(xs.display());
  ASSERT_NE(screen.x, nullptr);
  const std::string out = std::string(ZELVO_BUILD_DIR) + "/widget-renders";
  std::filesystem::create_directories(out);
  const std::tuple<const char*, const char*> windows[] = {{"Zelvo (small)", "small"}, {"Zelvo (medium)", "medium"}};
  for (auto [title, name] : windows) {
    auto window = screen.find(title);
    ASSERT_TRUE(window) << title;
    int width = 0, height = 0;
    EXPECT_EQ(screen.capture(*window, out + "/host-" + name + "-placeholder.png", &width, &height), 0) << title;
  }
  std::ofstream(gate) << "";
  for (const char* family : {"small", "medium"}) {
    ASSERT_TRUE(wait_for(log, std::string(family) + ": drew the entry of", 60s)) << slurp(log);
  }
  std::this_thread::sleep_for(300ms);
  for (auto [title, name] : windows) {
    auto window = screen.find(title);
    ASSERT_TRUE(window) << title;
    int width = 0, height = 0;
    EXPECT_GT(screen.capture(*window, dir / "after.png", &width, &height), 100) << title;
  }
  host.stop();
}

// The wall clock set back a day: the reading is still renewed once its five minutes have passed,
// counted on the steady clock (both clocks come from the file: "WALL STEADY").
TEST(WidgetHost, AClockSetBackDoesNotPostponeTheReload) {
  TempDir dir;
  const std::string clock = dir.write("clock", "1000000 50\n");
  XServer xs(dir / "xvfb.log");
  const std::string log = dir / "host.log";
  Process host(Spawn{{ZELVO_WIDGET_HOST, "--clock", clock},
                     {{"DISPLAY", xs.display()}, {"GDK_BACKEND", "x11"}, {"NO_AT_BRIDGE", "1"}},
                     log});
  for (const char* family : {"small", "medium"}) {
    ASSERT_TRUE(wait_for(log, std::string(family) + ": drew the entry of 1000000.000, next timeline at 1000300.000", 60s))
        << slurp(log);
  }
  // A day back, and not yet five minutes on: no new reading...
  std::ofstream(clock) << "913600 349\n";
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(slurp(log).find("drew the entry of 913600.000"), std::string::npos) << slurp(log);
  // ...and one as soon as they have passed, dated by the wall clock as it now reads.
  std::ofstream(clock) << "913600 350\n";
  for (const char* family : {"small", "medium"}) {
    EXPECT_TRUE(wait_for(log, std::string(family) + ": drew the entry of 913600.000, next timeline at 913900.000", 30s))
        << slurp(log);
  }
  host.stop();
}

}  // namespace
