/*
 * Builds Pango layouts for single lines of widget text. Every context goes through
 * prepare_context, so measure and later painting use the same resolution, hinting and glyph
 * positions. new_text_layout maps the widget's Font onto a description and attributes. measure
 * reads the logical extents and baseline in points, then releases its layout.
 */
#include "text_layout.hpp"

namespace zelvo::widget {

void prepare_context(PangoContext* context) {
  // At 72 dpi one point is one device unit, so font sizes map across unchanged.
  pango_cairo_context_set_resolution(context, 72.0);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  // The context keeps its own copy of the options, so they are freed right after.
  cairo_font_options_destroy(options);
  // With rounding off, widths stay fractional and do not snap to whole pixels.
  pango_context_set_round_glyph_positions(context, FALSE);
}

PangoContext* new_measuring_context() {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  prepare_context(context);
  return context;
}

PangoLayout* new_text_layout(PangoContext* context, const std::string& text, const Font& font) {
  PangoLayout* layout = pango_layout_new(context);
  // A newline in the text stays on the same line instead of starting a new one.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));

  PangoFontDescription* d = pango_font_description_new();
  // The system font and its monospaced design are the desktop's configured faces.
  pango_font_description_set_family(d, font.monospaced ? "monospace" : "sans-serif");
  pango_font_description_set_weight(d, font.weight == Weight::semibold ? PANGO_WEIGHT_SEMIBOLD
                                       : font.weight == Weight::medium ? PANGO_WEIGHT_MEDIUM
                                                                       : PANGO_WEIGHT_NORMAL);
  // Absolute size is in device units scaled by PANGO_SCALE, not in points at some other
  // resolution.
  pango_font_description_set_absolute_size(d, font.size * PANGO_SCALE);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);

  PangoAttrList* attrs = pango_attr_list_new();
  if (font.tracking != 0) pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(font.tracking * PANGO_SCALE)));
  // The tabular-figures feature gives every digit the same advance, so changing figures keep their
  // width.
  if (font.monospaced_digits) pango_attr_list_insert(attrs, pango_attr_font_features_new("tnum"));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  return layout;
}

TextMetrics measure(PangoContext* context, const std::string& text, const Font& font) {
  PangoLayout* layout = new_text_layout(context, text, font);
  PangoRectangle logical{};
  pango_layout_get_extents(layout, nullptr, &logical);
  // The logical rectangle includes line spacing. The baseline is measured from the layout's top.
  TextMetrics m{static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE,
                static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE};
  g_object_unref(layout);
  return m;
}

}  // namespace zelvo::widget
