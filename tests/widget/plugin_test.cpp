// The built plug-in through its one C entry point, as a host sees it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "zelvo_widget.h"

namespace {

// Opens the plug-in once per process through a function-local static. RTLD_NOW makes unresolved
// symbols fail at open time, and RTLD_LOCAL keeps the plug-in's symbols out of the global
// namespace. Each call looks the entry symbol up again and asks it for the given interface
// version.
const ZelvoWidget* load(std::uint32_t version) {
  static void* handle = ::dlopen(ZELVO_WIDGET_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  // A failed open is not retried, because the static keeps its null, so every later call also
  // returns nullptr.
  if (!handle) return nullptr;
  auto entry = reinterpret_cast<ZelvoWidgetEntry>(::dlsym(handle, ZELVO_WIDGET_ENTRY_SYMBOL));
  return entry ? entry(version) : nullptr;
}

TEST(Plugin, OneVersionedEntryPointGivesTheWidget) {
  const ZelvoWidget* w = load(ZELVO_WIDGET_INTERFACE_VERSION);
  // dlerror gives the reason for a failed open or lookup.
  ASSERT_NE(w, nullptr) << ::dlerror();
  EXPECT_EQ(w->interface_version, ZELVO_WIDGET_INTERFACE_VERSION);
  EXPECT_STREQ(w->kind, "ZelvoStats");
  EXPECT_STREQ(w->display_name, "Zelvo");
  EXPECT_STREQ(w->description, "CPU, memory, network and disk at a glance.");
  ASSERT_EQ(w->family_count, 2u);
  EXPECT_EQ(w->families[0], ZELVO_FAMILY_SMALL);
  EXPECT_EQ(w->families[1], ZELVO_FAMILY_MEDIUM);
  // Any other version yields nullptr, so a host built against another interface gets no widget.
  EXPECT_EQ(load(ZELVO_WIDGET_INTERFACE_VERSION + 1), nullptr) << "another interface gets nothing";
}

TEST(Plugin, ItExportsNothingButItsEntryPoint) {
  // nm -D --defined-only lists only the dynamic symbols the library itself defines, one per line.
  // Each line must name the entry point, and there must be exactly one line.
  FILE* p = ::popen("nm -D --defined-only " ZELVO_WIDGET_PLUGIN, "r");
  ASSERT_NE(p, nullptr);
  char line[512];
  int count = 0;
  while (std::fgets(line, sizeof line, p)) {
    std::string l(line);
    // The leading space matches the name column of nm's "address type name" output.
    EXPECT_NE(l.find(" zelvo_widget_entry"), std::string::npos) << l;
    ++count;
  }
  ::pclose(p);
  EXPECT_EQ(count, 1);
}

// A clock callback matching the context's signature. It reads the double behind the user pointer,
// so the test controls the time the plug-in sees.
double now_of(void* clock) { return *static_cast<double*>(clock); }

TEST(Plugin, PlaceholderAndPreviewCarryTheSampleAndTheHostsClock) {
  const ZelvoWidget* w = load(ZELVO_WIDGET_INTERFACE_VERSION);
  ASSERT_NE(w, nullptr);
  double clock = 1234.5;
  const ZelvoContext context{ZELVO_FAMILY_SMALL, 170, 170, 1, now_of, &clock};
  ZelvoEntry e{};
  w->placeholder(&context, &e);
  // The entry's date comes from the host's clock through the context's callback.
  EXPECT_EQ(e.date, 1234.5);
  EXPECT_EQ(e.stats.cpu, 23);
  EXPECT_STREQ(e.stats.disk_name, "Macintosh HD");
  EXPECT_TRUE(e.stats.has_battery);
  EXPECT_EQ(e.stats.battery, 82);
  int calls = 0;
  // snapshot hands its entry to the callback, with calls as the user pointer. calls being 1 right
  // after the call returns shows the answer comes synchronously and only once.
  w->snapshot(
      &context,
      [](const ZelvoEntry* got, void* user) {
        ++*static_cast<int*>(user);
        EXPECT_EQ(got->stats.mem_total, 17'179'869'184.0);
      },
      &calls);
  EXPECT_EQ(calls, 1);
}

// Owns one ARGB32 image surface for the test's scope and destroys it on exit. Width and height are
// in pixels.
struct Pixels {
  cairo_surface_t* surface;
  int width, height;
  explicit Pixels(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), width(w), height(h) {}
  ~Pixels() { cairo_surface_destroy(surface); }
  // Red, green, blue of one pixel, 0 to 255 (the widget paints opaque).
  std::array<int, 3> at(int x, int y) const {
    // Pending drawing is flushed before the bytes are read directly, as cairo requires.
    cairo_surface_flush(surface);
    // Rows are stride bytes apart, which may be more than 4 × width.
    const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    std::uint32_t v;
    // memcpy avoids an unaligned read. ARGB32 is a native-endian 32-bit word with red in bits
    // 16–23, green in bits 8–15 and blue in bits 0–7.
    std::memcpy(&v, row + 4 * x, 4);
    return {static_cast<int>(v >> 16 & 255), static_cast<int>(v >> 8 & 255), static_cast<int>(v & 255)};
  }
  // Counts near-white pixels, with every channel above 200, as the sign that text was painted.
  int bright() const {
    int n = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) n += at(x, y)[0] > 200 && at(x, y)[1] > 200 && at(x, y)[2] > 200;
    }
    return n;
  }
};

TEST(Plugin, DrawingPaintsTheBackgroundAndTheFigures) {
  const ZelvoWidget* w = load(ZELVO_WIDGET_INTERFACE_VERSION);
  ASSERT_NE(w, nullptr);
  double clock = 0;
  ZelvoContext context{ZELVO_FAMILY_SMALL, 170, 170, 0, now_of, &clock};
  ZelvoEntry sample{};
  w->placeholder(&context, &sample);
  const std::string out = std::string(ZELVO_BUILD_DIR) + "/widget-renders";
  std::filesystem::create_directories(out);
  for (auto [family, width] : {std::pair{ZELVO_FAMILY_SMALL, 170}, {ZELVO_FAMILY_MEDIUM, 364}}) {
    // The surface is twice the point size and the context is scaled by 2, so the widget draws in
    // points at double density.
    Pixels px(width * 2, 340);
    cairo_t* cr = cairo_create(px.surface);
    cairo_scale(cr, 2, 2);
    // The last argument, 0, draws with no flags, unlike the ZELVO_DRAW_PLACEHOLDER draws below.
    w->draw(&sample, family, cr, width, 170, 0);
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
    // The gradient's two ends: (0.12, 0.10, 0.13) top-leading, (0.07, 0.07, 0.09) bottom-trailing.
    auto tl = px.at(0, 0), br = px.at(px.width - 1, px.height - 1);
    // A tolerance of 2 covers rounding at the corner pixel.
    EXPECT_NEAR(tl[0], 31, 2);
    EXPECT_NEAR(tl[1], 26, 2);
    EXPECT_NEAR(tl[2], 33, 2);
    EXPECT_NEAR(br[0], 18, 2);
    EXPECT_NEAR(br[2], 23, 2);
    EXPECT_GT(px.bright(), 500) << "white texts";
    // The renders are saved under the build directory for a person to look at; the test only
    // checks that the write succeeded.
    const std::string file = out + "/sample-" + (family == ZELVO_FAMILY_SMALL ? "small" : "medium") + ".png";
    EXPECT_EQ(cairo_surface_write_to_png(px.surface, file.c_str()), CAIRO_STATUS_SUCCESS);
  }
}

TEST(Plugin, AnyFamilyButSmallIsDrawnWithTheMediumLayout) {
  const ZelvoWidget* w = load(ZELVO_WIDGET_INTERFACE_VERSION);
  ASSERT_NE(w, nullptr);
  double clock = 0;
  const ZelvoContext context{ZELVO_FAMILY_MEDIUM, 364, 170, 0, now_of, &clock};
  ZelvoEntry sample{};
  w->placeholder(&context, &sample);
  // Draws one family into a fresh surface and returns its raw bytes, stride × 170, for an exact
  // comparison.
  auto render = [&](ZelvoFamily family) {
    Pixels px(364, 170);
    cairo_t* cr = cairo_create(px.surface);
    w->draw(&sample, family, cr, 364, 170, 0);
    cairo_destroy(cr);
    cairo_surface_flush(px.surface);
    const auto* d = cairo_image_surface_get_data(px.surface);
    return std::vector<unsigned char>(d, d + cairo_image_surface_get_stride(px.surface) * 170);
  };
  const auto medium = render(ZELVO_FAMILY_MEDIUM);
  // 7 is no listed family and must come out byte for byte as the medium drawing, while small must
  // differ.
  EXPECT_EQ(render(static_cast<ZelvoFamily>(7)), medium);
  EXPECT_NE(render(ZELVO_FAMILY_SMALL), medium);
}

TEST(Plugin, FiguresThatAreNotNumbersNeverSpoilTheCairoContext) {
  const ZelvoWidget* w = load(ZELVO_WIDGET_INTERFACE_VERSION);
  ASSERT_NE(w, nullptr);
  ZelvoEntry e{};
  const double nan = std::nan("");
  // Every floating-point figure is NaN and the disk name is empty; drawing must still leave the
  // cairo context with a success status.
  e.stats = ZelvoStats{nan, nan, nan, nan, nan, "", nan, nan, 1, nan, 1};
  for (auto family : {ZELVO_FAMILY_SMALL, ZELVO_FAMILY_MEDIUM}) {
    Pixels px(364, 170);
    cairo_t* cr = cairo_create(px.surface);
    w->draw(&e, family, cr, 364, 170, 0);
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
  }
}

// The placeholder's entry carries the sample figures; drawn as a placeholder, none of them shows:
// no white text, no coloured arc or bar, only the frame in greys.
TEST(Plugin, APlaceholderIsDrawnBlank) {
  const ZelvoWidget* w = load(ZELVO_WIDGET_INTERFACE_VERSION);
  ASSERT_NE(w, nullptr);
  double clock = 0;
  ZelvoContext context{ZELVO_FAMILY_MEDIUM, 364, 170, 0, now_of, &clock};
  ZelvoEntry sample{};
  w->placeholder(&context, &sample);
  for (auto [family, width] : {std::pair{ZELVO_FAMILY_SMALL, 170}, {ZELVO_FAMILY_MEDIUM, 364}}) {
    Pixels px(width, 170);
    cairo_t* cr = cairo_create(px.surface);
    w->draw(&sample, family, cr, width, 170, ZELVO_DRAW_PLACEHOLDER);
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
    // No near-white pixel means no text was painted.
    EXPECT_EQ(px.bright(), 0);
    int coloured = 0, grey = 0;
    for (int y = 0; y < px.height; ++y) {
      for (int x = 0; x < px.width; ++x) {
        const auto c = px.at(x, y);
        // The spread between the highest and lowest channel: above 40 counts as a colour, and 12
        // or less with red above 60 counts as a light grey placeholder bar.
        const int spread = std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
        coloured += spread > 40;
        grey += spread <= 12 && c[0] > 60;
      }
    }
    EXPECT_EQ(coloured, 0) << "no arc or bar fill";
    EXPECT_GT(grey, 500) << "the texts' places are there";
  }
}

}  // namespace
