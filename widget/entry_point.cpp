// The plug-in's one exported function and the table behind it: the widget's configuration and the
// provider's operations in C terms.
#include <cstring>

#include "layouts.hpp"
#include "paint.hpp"
#include "probe_text.hpp"
#include "provider.hpp"
#include "zelvo_widget.h"

namespace zelvo::widget {
namespace {

ZelvoStats to_c(const Stats& s) {
  ZelvoStats c{};
  c.cpu = s.cpu;
  c.mem_used = s.memUsed;
  c.mem_total = s.memTotal;
  c.rx = s.rx;
  c.tx = s.tx;
  // The name is made valid UTF-8 and cut to leave room for the terminator; memcpy copies that
  // terminator too, and c{} leaves the rest of the array zeroed.
  const std::string name = cut_utf8(lossy_utf8(s.diskName), sizeof c.disk_name - 1);
  std::memcpy(c.disk_name, name.c_str(), name.size() + 1);
  c.disk_used = s.diskUsed;
  c.disk_total = s.diskTotal;
  c.has_battery = s.battery.has_value();
  c.battery = s.battery.value_or(0);
  c.charging = s.charging;
  return c;
}

Stats from_c(const ZelvoStats& c) {
  Stats s;
  s.cpu = c.cpu;
  s.memUsed = c.mem_used;
  s.memTotal = c.mem_total;
  s.rx = c.rx;
  s.tx = c.tx;
  // strnlen stops at the array's end, so a name with no terminator is still read within bounds.
  s.diskName = lossy_utf8(std::string_view(c.disk_name, strnlen(c.disk_name, sizeof c.disk_name)));
  s.diskUsed = c.disk_used;
  s.diskTotal = c.disk_total;
  if (c.has_battery) s.battery = c.battery;
  // Charging counts only when a battery is present.
  s.charging = c.has_battery && c.charging;
  return s;
}

ZelvoEntry to_c(const Entry& e) { return ZelvoEntry{e.date, to_c(e.stats)}; }

// The live provider, with its clock replaced by the host's when the context supplies one; the
// lambda keeps the context pointer, so the context must outlive every call made through p.
Provider provider_for(const ZelvoContext* context) {
  Provider p = Provider::live();
  if (context && context->now) p.now = [context] { return context->now(context->clock); };
  return p;
}

void placeholder(const ZelvoContext* context, ZelvoEntry* out) noexcept { *out = to_c(provider_for(context).placeholder()); }

void snapshot(const ZelvoContext* context, ZelvoEntryCompletion completion, void* user) noexcept {
  // A null context counts as not a preview.
  provider_for(context).getSnapshot(context && context->is_preview, [&](const Entry& e) {
    const ZelvoEntry c = to_c(e);
    completion(&c, user);
  });
}

void timeline(const ZelvoContext* context, ZelvoTimelineCompletion completion, void* user) noexcept {
  provider_for(context).getTimeline([&](const Timeline& t) {
    // ZelvoTimeline carries a single entry, which is the timeline's first.
    const ZelvoTimeline c{to_c(t.entries.front()), t.reload_after};
    completion(&c, user);
  });
}

void draw(const ZelvoEntry* entry, ZelvoFamily family, cairo_t* cr, double width, double height, uint32_t flags) noexcept {
  // A size that is not a positive number would reach Cairo as a bad coordinate.
  if (!entry || !cr || !(width > 0 && width < 1e6) || !(height > 0 && height < 1e6)) return;
  DisplayList view =
      StatsWidgetView(family == ZELVO_FAMILY_SMALL ? Family::small : Family::medium, from_c(entry->stats), width, height);
  // With the placeholder flag set, a redacted copy of the view is painted instead.
  paint((flags & ZELVO_DRAW_PLACEHOLDER) ? redacted(view) : view, cr);
}

// The family count of 2 in StatsWidget must match the length of this array.
constexpr ZelvoFamily families[] = {ZELVO_FAMILY_SMALL, ZELVO_FAMILY_MEDIUM};

// The display name and the description are shown as written: no string table translates them.
constexpr ZelvoWidget StatsWidget{
    ZELVO_WIDGET_INTERFACE_VERSION,
    "ZelvoStats",
    "Zelvo",
    "CPU, memory, network and disk at a glance.",
    families,
    2,
    placeholder,
    snapshot,
    timeline,
    draw,
};

}  // namespace
}  // namespace zelvo::widget

// A host of any other interface version gets null, so it never reads a table laid out differently
// from the one it expects.
extern "C" __attribute__((visibility("default"))) const ZelvoWidget* zelvo_widget_entry(uint32_t host_interface_version) {
  return host_interface_version == ZELVO_WIDGET_INTERFACE_VERSION ? &zelvo::widget::StatsWidget : nullptr;
}
