// zelvo-widget-host: loads the widget plug-in and shows each of its families in a small window,
// as the system's widget host would: the placeholder first (drawn as one), then the timeline's
// entry, asked for off the main thread, and a new timeline once its reload date has come: by the
// wall clock, or by the steady clock when the wall clock was set back.
//   zelvo-widget-host [--plugin PATH] [--png DIR] [--clock FILE]   (see command_line.hpp)
// --png DIR writes the placeholder and a live entry of each family as PNG files and exits;
// --clock FILE takes the time from FILE (seconds since 1970), for tests.
#include <gtk/gtk.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/command_line.hpp"
#include "plugin.hpp"

namespace zelvo::widget_host {
namespace {

// The main loop's timers run on the monotonic clock, which stands still while the machine sleeps:
// the clocks are looked at again at least this often, so a reload that fell due during a suspend
// (or after the clock was set forward) is not missed by much.
constexpr double kRecheckSeconds = 10;
constexpr double kInjectedRecheckSeconds = 0.2;

constexpr const char* kWidgetId = "com.halvery.corvel.widget";

struct Tile {
  const ZelvoWidget* widget = nullptr;
  Clock* clock = nullptr;
  ZelvoFamily family = ZELVO_FAMILY_SMALL;
  ZelvoContext context{};
  ZelvoEntry entry{};
  bool placeholder = true;
  double reload_after = 0;  // wall clock, as the plug-in asked
  double steady_due = 0;     // the same wait on the steady clock, which a clock set back cannot stretch
  bool in_flight = false;
  guint timer = 0;
  GtkWidget* area = nullptr;
  bool logged = false;  // the current entry's drawing has been reported
};

void arm(Tile* tile);

// Milliseconds shown, whatever the locale that GTK set says about decimal points.
std::string seconds_text(double seconds) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 3);
  return ec == std::errc{} ? std::string(buf, end) : std::string("?");
}

gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* tile = static_cast<Tile*>(data);
  tile->widget->draw(&tile->entry, tile->family, cr, tile->context.width, tile->context.height,
                     tile->placeholder ? ZELVO_DRAW_PLACEHOLDER : 0);
  if (!tile->logged) {
    tile->logged = true;
    if (tile->placeholder) {
      std::printf("%s: drew the placeholder\n", family_name(tile->family));
    } else {
      std::printf("%s: drew the entry of %s, next timeline at %s\n", family_name(tile->family),
                  seconds_text(tile->entry.date).c_str(), seconds_text(tile->reload_after).c_str());
    }
    std::fflush(stdout);
  }
  return FALSE;
}

struct Answer {
  Tile* tile;
  ZelvoTimeline timeline;
};

gboolean on_timeline(gpointer data) {
  std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
  Tile* tile = answer->tile;
  tile->in_flight = false;
  tile->entry = answer->timeline.entry;
  tile->placeholder = false;
  tile->logged = false;
  tile->reload_after = answer->timeline.reload_after;
  tile->steady_due = tile->clock->steady() + (tile->reload_after - tile->clock->now());
  gtk_widget_queue_draw(tile->area);
  arm(tile);
  return G_SOURCE_REMOVE;
}

// The reading blocks for about a second: never on the main loop.
void request_timeline(Tile* tile) {
  if (tile->in_flight) return;
  tile->in_flight = true;
  std::thread([tile] {
    auto* answer = new Answer{tile, {}};
    tile->widget->timeline(
        &tile->context, [](const ZelvoTimeline* t, void* user) { static_cast<Answer*>(user)->timeline = *t; }, answer);
    g_idle_add(on_timeline, answer);
  }).detach();
}

gboolean on_check(gpointer data) {
  auto* tile = static_cast<Tile*>(data);
  tile->timer = 0;
  arm(tile);
  return G_SOURCE_REMOVE;
}

void arm(Tile* tile) {
  const double by_wall = tile->reload_after - tile->clock->now();
  const double by_steady = tile->steady_due - tile->clock->steady();
  const double left = by_wall < by_steady ? by_wall : by_steady;
  if (left <= 0) {
    request_timeline(tile);
    return;
  }
  const double recheck = tile->clock->injected() ? kInjectedRecheckSeconds : kRecheckSeconds;
  const double wait = left < recheck ? left : recheck;
  tile->timer = g_timeout_add(static_cast<guint>(wait * 1000) + 1, on_check, tile);
}

int render_pngs(const ZelvoWidget& widget, Clock& clock, const std::string& dir) {
  // Said once, before a reading is taken for files that cannot be written.
  if (auto problem = png_folder_problem(dir)) {
    std::fprintf(stderr, "zelvo-widget-host: %s\n", problem->c_str());
    return 1;
  }
  const std::vector<ZelvoFamily> families(widget.families, widget.families + widget.family_count);
  std::vector<ZelvoEntry> live(families.size());
  std::vector<std::thread> readers;
  std::vector<ZelvoContext> contexts(families.size());
  for (std::size_t i = 0; i < families.size(); ++i) {
    const Size size = family_size(families[i]);
    contexts[i] = ZelvoContext{families[i], size.width, size.height, 0, Clock::c_now, &clock};
    readers.emplace_back([&, i] {
      widget.timeline(
          &contexts[i], [](const ZelvoTimeline* t, void* user) { *static_cast<ZelvoEntry*>(user) = t->entry; }, &live[i]);
    });
  }
  for (auto& r : readers) r.join();
  for (std::size_t i = 0; i < families.size(); ++i) {
    ZelvoEntry placeholder{};
    widget.placeholder(&contexts[i], &placeholder);
    const std::string name = family_name(families[i]);
    // Two pixels per point, as on a high-density screen. The first file that cannot be written
    // ends the run: the others would fail for the same reason.
    const struct {
      const ZelvoEntry& entry;
      bool placeholder;
      std::string file;
    } renders[] = {{placeholder, true, dir + "/" + name + "-placeholder.png"}, {live[i], false, dir + "/" + name + ".png"}};
    for (const auto& r : renders) {
      if (auto error = render_png(widget, r.entry, families[i], 2, r.placeholder, r.file)) {
        std::fprintf(stderr, "zelvo-widget-host: %s\n", error->c_str());
        return 1;
      }
      std::printf("%s\n", r.file.c_str());
    }
  }
  return 0;
}

}  // namespace
}  // namespace zelvo::widget_host

int main(int argc, char** argv) {
  using namespace zelvo::widget_host;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const HostCommandLine line = read_host_command_line(args, default_plugin_path());
  if (!line.start) {
    std::fputs(line.out.c_str(), stdout);
    std::fputs(line.err.c_str(), stderr);
    return line.status;
  }
  const auto& [plugin, png_dir, clock_file] = line.options;
  Clock clock(clock_file);
  if (clock.injected() && clock.now() == 0) {
    std::fprintf(stderr, "zelvo-widget-host: %s holds no time\n", clock_file.c_str());
    return 2;
  }
  const Loaded loaded = load_plugin(plugin);
  if (!loaded.widget) {
    std::fprintf(stderr, "zelvo-widget-host: %s\n", loaded.error.c_str());
    return 1;
  }
  if (!png_dir.empty()) return render_pngs(*loaded.widget, clock, png_dir);

  // The widget's id names the windows (X instance and class, Wayland app id), so a desktop puts
  // them under the installed entry of that name; GTK's start would capitalise the class.
  g_set_prgname(kWidgetId);
  // GTK is handed no arguments: the host's own were read above.
  gtk_init(nullptr, nullptr);
  gdk_set_program_class(kWidgetId);
  const ZelvoWidget& widget = *loaded.widget;
  std::vector<std::unique_ptr<Tile>> tiles;
  int x = 20;
  for (uint32_t i = 0; i < widget.family_count; ++i) {
    auto tile = std::make_unique<Tile>();
    tile->widget = &widget;
    tile->clock = &clock;
    tile->family = widget.families[i];
    const Size size = family_size(tile->family);
    tile->context = ZelvoContext{tile->family, size.width, size.height, 0, Clock::c_now, &clock};
    widget.placeholder(&tile->context, &tile->entry);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const std::string title = std::string(widget.display_name) + " (" + family_name(tile->family) + ")";
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_move(GTK_WINDOW(window), x, 20);
    x += static_cast<int>(size.width) + 20;
    tile->area = gtk_drawing_area_new();
    gtk_widget_set_size_request(tile->area, static_cast<int>(size.width), static_cast<int>(size.height));
    gtk_container_add(GTK_CONTAINER(window), tile->area);
    g_signal_connect(tile->area, "draw", G_CALLBACK(on_draw), tile.get());
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    request_timeline(tile.get());
    tiles.push_back(std::move(tile));
  }
  gtk_main();
  // Readings still running on their threads must not hold the process.
  std::fflush(stdout);
  _Exit(0);
}
