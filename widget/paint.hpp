#pragma once
#include <cairo.h>

#include "display_list.hpp"

namespace zelvo::widget {

// Draws the list into `cr`, whose user units are points. The state of `cr` is kept.
void paint(const DisplayList& list, cairo_t* cr);

}  // namespace zelvo::widget
