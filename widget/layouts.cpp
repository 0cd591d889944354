/*
 * Builds a tree of View nodes for the small or medium widget, measures each text with Pango, then
 * lays the tree out top-down into display-list items. Each stack derives its natural width, height
 * and baseline from its children. A column hands leftover height to its spacers; a row hands
 * leftover width to its spacers and width-filling children or, when too narrow, takes width from
 * texts that may be cut. Measuring must come before any size is asked for, since text sizes come
 * only from the stored metrics; redacted then rewrites a finished list into its placeholder form.
 */
#include "layouts.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "formats.hpp"
#include "probe_text.hpp"
#include "text_layout.hpp"

namespace zelvo::widget {
namespace {

enum class Kind { text, spacer, ring, bar, column, row };
enum class Align { leading, top, center, first_baseline };

// One node type serves every kind, and only the fields named for its kind are used; a ring keeps
// its percentage label as its single child.
struct View {
  explicit View(Kind k) : kind(k) {}
  Kind kind;
  // text
  std::string text;
  Font font;
  Rgba color;
  bool truncates = false;
  // Filled by measure_all; each text's width, height and baseline are read from here during
  // layout.
  TextMetrics metrics;
  // spacer
  double min_length = 0;
  // ring and bar
  double pct = 0;
  double size = 0;
  // stacks
  Align align = Align::leading;
  double spacing = 0;
  std::vector<View> children;
};

View text(std::string t, Font font, Rgba color = kPrimary) {
  View v(Kind::text);
  v.text = std::move(t);
  v.font = font;
  v.color = color;
  return v;
}
View spacer(double min_length) {
  View v(Kind::spacer);
  v.min_length = min_length;
  return v;
}
View stack(Kind kind, Align align, double spacing, std::vector<View> children) {
  View v{kind};
  v.align = align;
  v.spacing = spacing;
  v.children = std::move(children);
  return v;
}
View column(double spacing, std::vector<View> children) { return stack(Kind::column, Align::leading, spacing, std::move(children)); }
View row(Align align, double spacing, std::vector<View> children) { return stack(Kind::row, align, spacing, std::move(children)); }

// The platform's defaults between the items of a row and for a spacer's minimum.
constexpr double kDefaultSpacing = 8;

std::string upper(const std::string& s) {
  // g_utf8_strup allocates its result, which is copied and then freed.
  gchar* u = g_utf8_strup(s.c_str(), static_cast<gssize>(s.size()));
  std::string out(u);
  g_free(u);
  return out;
}

View Label2(const std::string& t) {
  // Only views with truncates set give up width when a row is too narrow.
  View v = text(upper(lossy_utf8(t)), Font{9, Weight::medium, true, false, 0.8}, kSecondary);
  v.truncates = true;  // one line
  return v;
}

View Ring(double pct, Rgba color, double size) {
  View v(Kind::ring);
  v.pct = pct;
  v.color = color;
  v.size = size;
  // The label is measured through the ring's children like any other text.
  v.children.push_back(text(percent_text(pct) + "%", Font{11, Weight::semibold, false, true}));
  return v;
}

View Bar(double pct) {
  View v(Kind::bar);
  v.pct = pct;
  return v;
}

View Header(std::optional<double> battery, bool charging) {
  // The zero-length spacer is the row's flexible item, so it takes the free width and pushes the
  // battery text to the right edge.
  std::vector<View> items{text("Zelvo", Font{11, Weight::semibold}), spacer(0)};
  if (battery) {
    items.push_back(text(std::string(charging ? "\u26A1" : "") + percent_text(*battery) + "%", Font{10, Weight::regular, true},
                         kSecondary));
  }
  return row(Align::center, 5, std::move(items));
}

View ProcessorFigure(double cpu, double large, double small) {
  // Baseline alignment keeps the large figure and the smaller percent sign standing on one line.
  return row(Align::first_baseline, 1,
             {text(percent_text(cpu), Font{large, Weight::semibold, false, true}),
              text("%", Font{small, Weight::medium}, kSecondary)});
}

View SmallView(const Stats& s) {
  return column(6, {
                       Header(std::nullopt, false),
                       Label2("CPU"),
                       ProcessorFigure(s.cpu, 34, 15),
                       spacer(0),
                       row(Align::center, 8,
                           {Ring(memory_share(s), kPurple, 36),
                            column(1, {Label2("Memory"), text(byte_text(s.memUsed), Font{11, Weight::medium})})}),
                   });
}

// The zero-length spacer at the end of the top row takes its spare width, keeping the CPU, ring
// and network groups packed to the left; the spacer below that row pushes the disk group to the
// bottom, and the disk row's spacer keeps at least kDefaultSpacing between the name and the free
// space.
View MediumView(const Stats& s) {
  const Font rates{12, Weight::semibold, false, true};
  return column(8, {
                       Header(s.battery, s.charging),
                       row(Align::top, 12,
                           {
                               column(2, {Label2("CPU"), ProcessorFigure(s.cpu, 30, 13)}),
                               Ring(memory_share(s), kPurple, 44),
                               column(3, {Label2("Network"), text("\u2193 " + rate(s.rx), rates),
                                          text("\u2191 " + rate(s.tx), rates, kSecondary)}),
                               spacer(0),
                           }),
                       spacer(0),
                       column(4, {row(Align::center, kDefaultSpacing,
                                      {Label2(s.diskName), spacer(kDefaultSpacing),
                                       text(byte_text(s.diskTotal - s.diskUsed) + " free", Font{10}, kSecondary)}),
                                  Bar(disk_share(s))}),
                   });
}

// --- the stacks' layout ---

void measure_all(View& v, PangoContext* context) {
  // The recursion also reaches ring labels, since they are children.
  if (v.kind == Kind::text) v.metrics = measure(context, v.text, v.font);
  for (auto& c : v.children) measure_all(c, context);
}

bool fills_width(const View& v) {
  // A bar has no natural width, so it takes what its parent gives. A row fills the width when it
  // holds a spacer; a column's spacers are vertical and do not count, so a column fills only
  // through a child.
  if (v.kind == Kind::bar) return true;
  if (v.kind == Kind::row) return std::ranges::any_of(v.children, [](const View& c) { return c.kind == Kind::spacer || fills_width(c); });
  if (v.kind == Kind::column) return std::ranges::any_of(v.children, fills_width);
  return false;
}

bool fills_height(const View& v) {
  // The mirror of fills_width: a column's spacers make it take the full height, a row's do not.
  if (v.kind == Kind::column) return std::ranges::any_of(v.children, [](const View& c) { return c.kind == Kind::spacer || fills_height(c); });
  if (v.kind == Kind::row) return std::ranges::any_of(v.children, fills_height);
  return false;
}

// n children have n - 1 gaps: three children at spacing 8 give 16.
double gaps(const View& v) { return v.children.empty() ? 0 : v.spacing * static_cast<double>(v.children.size() - 1); }

// A column takes its first child's baseline; a row takes the deepest baseline among its children,
// the line they share when aligned by baseline; every other kind has 0.
double baseline(const View& v) {
  switch (v.kind) {
    case Kind::text: return v.metrics.baseline;
    case Kind::column: return v.children.empty() ? 0 : baseline(v.children.front());
    case Kind::row: {
      double b = 0;
      for (const auto& c : v.children) b = std::max(b, baseline(c));
      return b;
    }
    default: return 0;
  }
}

double natural_width(const View& v) {
  switch (v.kind) {
    case Kind::text: return v.metrics.width;
    case Kind::spacer: return v.min_length;
    case Kind::ring: return v.size;
    case Kind::bar: return 0;
    case Kind::row: {
      double w = gaps(v);
      for (const auto& c : v.children) w += natural_width(c);
      return w;
    }
    case Kind::column: {
      double w = 0;
      for (const auto& c : v.children) {
        // A column's spacers stretch only vertically, so their length adds nothing to its width.
        if (c.kind != Kind::spacer) w = std::max(w, natural_width(c));
      }
      return w;
    }
  }
  return 0;
}

double natural_height(const View& v) {
  switch (v.kind) {
    case Kind::text: return v.metrics.height;
    case Kind::spacer: return v.min_length;
    case Kind::ring: return v.size;
    case Kind::bar: return 6;
    case Kind::column: {
      double h = gaps(v);
      for (const auto& c : v.children) h += natural_height(c);
      return h;
    }
    case Kind::row: {
      double h = 0, above = 0, below = 0;
      for (const auto& c : v.children) {
        // A row's spacers are horizontal and add no height.
        if (c.kind == Kind::spacer) continue;
        h = std::max(h, natural_height(c));
        above = std::max(above, baseline(c));
        below = std::max(below, natural_height(c) - baseline(c));
      }
      // With baseline alignment the height is the largest ascent plus the largest descent:
      // children with baseline 30 and height 36 and with baseline 13 and height 16 give 30 +
      // max(6, 3) = 36.
      return v.align == Align::first_baseline ? above + below : h;
    }
  }
  return 0;
}

void place(const View& v, Rect r, DisplayList& out);

void place_text(const View& v, Rect r, DisplayList& out) {
  // The 0.01 margin keeps rounding from marking a text as cut; a cut text's frame takes the given
  // width so the painter can ellipsise it.
  const bool cut = r.w + 0.01 < v.metrics.width;
  out.push_back(TextItem{v.text, v.font, v.color, Rect{r.x, r.y, cut ? r.w : v.metrics.width, v.metrics.height},
                         v.metrics.baseline, cut});
}

void place_ring(const View& v, Rect r, DisplayList& out) {
  const Rect frame{r.x, r.y, v.size, v.size};
  // The full-circle track is always drawn; the arc starts at -90 degrees, the top.
  out.push_back(CircleStroke{frame, 5, false, 1, 0, kTrack});
  // A share at or below 0 draws nothing at all: a zero-length arc with round caps would be a dot.
  if (double f = drawn_fraction(v.pct); f > 0) out.push_back(CircleStroke{frame, 5, true, f, -90, v.color});
  const View& label = v.children.front();
  // The label is at most the ring's size wide and centred both ways inside it.
  const double w = std::min(label.metrics.width, v.size);
  place_text(label, Rect{frame.x + (v.size - w) / 2, frame.y + (v.size - label.metrics.height) / 2, w, label.metrics.height}, out);
}

void place_bar(const View& v, Rect r, DisplayList& out) {
  const Rect track{r.x, r.y, r.w, 6};
  out.push_back(Capsule{track, kTrack, false, {}});
  // The fill spans the drawn fraction of the track, so 0.25 on a 300-point track is 75 points
  // wide, shaded from pink to violet.
  if (double f = drawn_fraction(v.pct); f > 0) out.push_back(Capsule{Rect{r.x, r.y, f * r.w, 6}, kPink, true, kViolet});
}

void place_column(const View& v, Rect r, DisplayList& out) {
  double fixed = gaps(v);
  int spacers = 0;
  for (const auto& c : v.children) {
    fixed += natural_height(c);
    spacers += c.kind == Kind::spacer;
  }
  // Spare height is split evenly among the spacers and never drops below zero: 138 points with 100
  // fixed and two spacers gives each 19.
  const double extra = spacers > 0 ? std::max(r.h - fixed, 0.0) / spacers : 0;
  double y = r.y;
  for (const auto& c : v.children) {
    double h = natural_height(c) + (c.kind == Kind::spacer ? extra : 0);
    // Spacers are not placed but still move y down by their height plus the spacing.
    double w = fills_width(c) ? r.w : std::min(natural_width(c), r.w);
    if (c.kind != Kind::spacer) place(c, Rect{r.x, y, w, h}, out);
    y += h + v.spacing;
  }
}

void place_row(const View& v, Rect r, DisplayList& out) {
  // Spacers and what fills the width share what the fixed items leave.
  auto flexible = [](const View& c) { return c.kind == Kind::spacer || fills_width(c); };
  std::vector<double> widths;
  double total = gaps(v);
  int flexibles = 0;
  for (const auto& c : v.children) {
    widths.push_back(natural_width(c));
    total += widths.back();
    flexibles += flexible(c);
  }
  double extra = r.w - total;
  if (extra < 0) {
    // Too wide: the texts that may be cut give up what is missing, first first.
    for (std::size_t i = 0; i < v.children.size() && extra < 0; ++i) {
      if (!v.children[i].truncates) continue;
      // Each truncating text gives up at most its whole width, left to right; if together they
      // cannot cover the shortfall, the rest stays negative and the row runs past r.w. Being 12
      // points short with a first label 80 wide leaves that label 68.
      const double give = std::min(widths[i], -extra);
      widths[i] -= give;
      extra += give;
    }
  } else if (flexibles > 0) {
    for (std::size_t i = 0; i < v.children.size(); ++i) {
      // Flexible children share the surplus equally on top of their natural widths; during a
      // shortfall they get nothing extra.
      if (flexible(v.children[i])) widths[i] += extra / flexibles;
    }
  }
  const double top_to_baseline = baseline(v);
  double x = r.x;
  for (std::size_t i = 0; i < v.children.size(); ++i) {
    const View& c = v.children[i];
    const double h = natural_height(c);
    double y = r.y;
    // Top and leading alignment keep y at the row's top; center centres each child's natural
    // height; first_baseline lowers each child by the row's baseline minus its own, e.g. 30 - 13 =
    // 17 points.
    if (v.align == Align::center) y = r.y + (r.h - h) / 2;
    if (v.align == Align::first_baseline) y = r.y + top_to_baseline - baseline(c);
    if (c.kind != Kind::spacer) place(c, Rect{x, y, widths[i], h}, out);
    x += widths[i] + v.spacing;
  }
}

void place(const View& v, Rect r, DisplayList& out) {
  switch (v.kind) {
    case Kind::text: place_text(v, r, out); break;
    case Kind::spacer: break;
    case Kind::ring: place_ring(v, r, out); break;
    case Kind::bar: place_bar(v, r, out); break;
    case Kind::column: place_column(v, r, out); break;
    case Kind::row: place_row(v, r, out); break;
  }
}

}  // namespace

DisplayList StatsWidgetView(Family family, const Stats& stats, double width, double height) {
  DisplayList out;
  out.push_back(Background{Rect{0, 0, width, height}, kBackgroundFrom, kBackgroundTo});
  View root = family == Family::small ? SmallView(stats) : MediumView(stats);
  // The measuring context is released once the metrics are stored in the views; painting creates
  // its own.
  PangoContext* context = new_measuring_context();
  measure_all(root, context);
  g_object_unref(context);

  // For the medium family's 364 by 170 the margins leave 332 by 138 points at (16, 16), clamped at
  // zero for smaller frames.
  const Rect content{kContentMargin, kContentMargin, std::max(width - 2 * kContentMargin, 0.0),
                     std::max(height - 2 * kContentMargin, 0.0)};
  const double w = fills_width(root) ? content.w : std::min(natural_width(root), content.w);
  const double h = fills_height(root) ? content.h : std::min(natural_height(root), content.h);
  // A root that fills neither way keeps its natural size, capped by the content area, and is
  // centred in it.
  place(root, Rect{content.x + (content.w - w) / 2, content.y + (content.h - h) / 2, w, h}, out);
  return out;
}

DisplayList redacted(const DisplayList& view) {
  DisplayList out;
  for (const auto& item : view) {
    if (const auto* text = std::get_if<TextItem>(&item)) {
      // An empty text leaves no bar.
      if (text->text.empty()) continue;
      // About the height of capitals, standing on the text's baseline.
      const double h = std::min(text->frame.h, text->font.size * 0.7);
      const double top = text->baseline >= h ? text->baseline - h : (text->frame.h - h) / 2;
      const Rect bar{text->frame.x, text->frame.y + top, text->frame.w, h};
      out.push_back(Capsule{bar, Rgba{text->color.r, text->color.g, text->color.b, text->color.a * 0.22}, false, {}});
    } else if (const auto* stroke = std::get_if<CircleStroke>(&item)) {
      // Only strokes in the track colour stay, so a ring keeps its faint circle and loses its
      // coloured arc.
      if (stroke->color == kTrack) out.push_back(*stroke);
    } else if (const auto* capsule = std::get_if<Capsule>(&item)) {
      // Only plain capsules in the track colour stay, so a bar keeps its track and loses its
      // gradient fill.
      if (!capsule->gradient && capsule->color == kTrack) out.push_back(*capsule);
    } else {
      // The background and any other item pass through unchanged.
      out.push_back(item);
    }
  }
  return out;
}

}  // namespace zelvo::widget
