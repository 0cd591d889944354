// The widget's cost in processor time: one timeline (the live reading included, its one-second
// pause left out) and one draw of each family (layout and painting, at two pixels per point).
//   build/bench/widget_bench [RUNS=200]
#include <cairo.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "layouts.hpp"
#include "paint.hpp"
#include "provider.hpp"

using namespace zelvo::widget;

namespace {

double cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Figures {
  double first, median, p90, max;
};

Figures measure(int runs, const std::function<void()>& work) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const double start = cpu_ms();
    work();
    t.push_back(cpu_ms() - start);
  }
  const double first = t.front();
  std::sort(t.begin(), t.end());
  return {first, t[t.size() / 2], t[t.size() * 9 / 10], t.back()};
}

void print(const char* what, const Figures& f, double target) {
  std::printf("%-28s first %7.3f  median %7.3f  p90 %7.3f  max %7.3f ms   (target %.0f ms)\n", what, f.first, f.median,
              f.p90, f.max, target);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

  ProbeSources sources = Probe::live();
  sources.pause = [] {};
  const Provider provider{wall_clock_now, [&] { return Probe::read(sources); }};
  print("timeline (no pause)", measure(runs, [&] { provider.getTimeline([](const Timeline&) {}); }), 2);

  // Timelines as the host gets them, pause and all: a second of wall time each, and somewhat more
  // processor time than back to back (the work after a second asleep finds cold caches).
  for (int i = 0; i < 5; ++i) {
    const double wall = wall_ms(), cpu = cpu_ms();
    Provider::live().getTimeline([](const Timeline&) {});
    std::printf("%-28s processor %7.3f ms, wall %7.1f ms\n", "timeline (with the pause)", cpu_ms() - cpu, wall_ms() - wall);
  }

  for (auto [family, name, w, h] : {std::tuple{Family::small, "draw small (340 x 340 px)", kSmallWidth, kSmallHeight},
                                    {Family::medium, "draw medium (728 x 340 px)", kMediumWidth, kMediumHeight}}) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w * 2), static_cast<int>(h * 2));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);
    print(name, measure(runs, [&] {
            paint(StatsWidgetView(family, Stats::sample, w, h), cr);
            cairo_surface_flush(surface);
          }),
          5);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  return 0;
}
