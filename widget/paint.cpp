/*
 * Replays a display list onto a Cairo context, with one drawing function per item kind and texts
 * laid out by Pango through a context made for the target. paint wraps the whole list in a save
 * and restore. Each function sets the source, path and line state it uses, so nothing from one
 * item carries into the next.
 */
#include "paint.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "text_layout.hpp"

namespace zelvo::widget {
namespace {

void set_color(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void capsule_path(cairo_t* cr, const Rect& f) {
  // The corner radius is half the shorter side, so the ends are full half-circles: a 300 by 6
  // track gets radius 3. The four quarter arcs run clockwise from the top-right corner.
  const double r = std::min(f.w, f.h) / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, f.x + f.w - r, f.y + r, r, -std::numbers::pi / 2, 0);
  cairo_arc(cr, f.x + f.w - r, f.y + f.h - r, r, 0, std::numbers::pi / 2);
  cairo_arc(cr, f.x + r, f.y + f.h - r, r, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, f.x + r, f.y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
  cairo_close_path(cr);
}

void draw(cairo_t* cr, const Background& b) {
  // The gradient runs along the frame's diagonal, from its top-left corner to its bottom-right.
  cairo_pattern_t* p = cairo_pattern_create_linear(b.frame.x, b.frame.y, b.frame.x + b.frame.w, b.frame.y + b.frame.h);
  cairo_pattern_add_color_stop_rgba(p, 0, b.from.r, b.from.g, b.from.b, b.from.a);
  cairo_pattern_add_color_stop_rgba(p, 1, b.to.r, b.to.g, b.to.b, b.to.a);
  cairo_rectangle(cr, b.frame.x, b.frame.y, b.frame.w, b.frame.h);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void draw(cairo_t* cr, const CircleStroke& c) {
  // Layouts never hand over a share outside [0, 1]; this keeps a bad one from reaching Cairo.
  const double trim = std::isfinite(c.trim) ? std::clamp(c.trim, 0.0, 1.0) : 0;
  // A zero or non-finite share draws nothing.
  if (trim <= 0) return;
  const double radius = std::min(c.frame.w, c.frame.h) / 2;
  const double start = c.start_degrees * std::numbers::pi / 180;
  cairo_new_path(cr);
  // The arc sweeps trim of a full turn from the start angle, clockwise on screen because Cairo's y
  // axis points down.
  cairo_arc(cr, c.frame.x + c.frame.w / 2, c.frame.y + c.frame.h / 2, radius, start, start + trim * 2 * std::numbers::pi);
  // Line state is set every time, since earlier items may have changed it on the same context.
  cairo_set_line_width(cr, c.line_width);
  cairo_set_line_cap(cr, c.round_caps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, 10);
  cairo_set_dash(cr, nullptr, 0, 0);
  set_color(cr, c.color);
  cairo_stroke(cr);
}

void draw(cairo_t* cr, const Capsule& c) {
  // The negated tests also reject NaN sizes.
  if (!(c.frame.w > 0) || !(c.frame.h > 0)) return;
  capsule_path(cr, c.frame);
  if (c.gradient) {
    // This gradient runs horizontally across the capsule's own width only.
    cairo_pattern_t* p = cairo_pattern_create_linear(c.frame.x, 0, c.frame.x + c.frame.w, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, c.color.r, c.color.g, c.color.b, c.color.a);
    cairo_pattern_add_color_stop_rgba(p, 1, c.gradient_end.r, c.gradient_end.g, c.gradient_end.b, c.gradient_end.a);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  } else {
    set_color(cr, c.color);
    cairo_fill(cr);
  }
}

void draw(cairo_t* cr, PangoContext* context, const TextItem& t) {
  PangoLayout* layout = new_text_layout(context, t.text, t.font);
  if (t.truncated) {
    // Pango widths are in PANGO_SCALE units; once a width is set, a text too long for the frame
    // ends in an ellipsis.
    pango_layout_set_width(layout, static_cast<int>(t.frame.w * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  }
  // The layout is drawn with the current point as its top-left corner.
  cairo_move_to(cr, t.frame.x, t.frame.y);
  set_color(cr, t.color);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

}  // namespace

void paint(const DisplayList& list, cairo_t* cr) {
  cairo_save(cr);
  // The Pango context is created from cr, so text follows that context's transformation.
  PangoContext* context = pango_cairo_create_context(cr);
  prepare_context(context);
  for (const auto& item : list) {
    std::visit(
        [&](const auto& i) {
          // Texts need the Pango context; every other item draws with cr alone.
          if constexpr (std::is_same_v<std::decay_t<decltype(i)>, TextItem>) {
            draw(cr, context, i);
          } else {
            draw(cr, i);
          }
        },
        item);
  }
  g_object_unref(context);
  cairo_restore(cr);
}

}  // namespace zelvo::widget
