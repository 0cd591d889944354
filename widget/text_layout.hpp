#pragma once
// Texts through Pango, set up the same way for measuring and for painting, so a text drawn fills
// exactly the frame it was laid out in. Points are device units (72 dpi).
#include <pango/pangocairo.h>

#include <string>

#include "display_list.hpp"

namespace zelvo::widget {

struct TextMetrics {
  double width = 0, height = 0, baseline = 0;
};

// Hinting and rounding of glyph positions off: a text's size must not depend on the surface.
void prepare_context(PangoContext* context);

// A fresh context for measuring, without a surface. Unreferenced by the caller.
PangoContext* new_measuring_context();

// One line of `text` in `font`. Unreferenced by the caller.
PangoLayout* new_text_layout(PangoContext* context, const std::string& text, const Font& font);

TextMetrics measure(PangoContext* context, const std::string& text, const Font& font);

}  // namespace zelvo::widget
