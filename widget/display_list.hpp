#pragma once
// A laid-out widget: what is drawn where, in points from the widget's top-left corner, in drawing
// order. The layouts produce it, the painter draws it with Cairo and Pango, and tests read it
// without pixels.
#include <string>
#include <variant>
#include <vector>

namespace zelvo::widget {

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Rgba&) const = default;
};

enum class Weight { regular, medium, semibold };

struct Font {
  double size = 11;              // points
  Weight weight = Weight::regular;
  bool monospaced = false;       // the monospaced design
  bool monospaced_digits = false;  // fixed-width figures
  double tracking = 0;           // points between letters
  bool operator==(const Font&) const = default;
};

struct TextItem {
  std::string text;
  Font font;
  Rgba color;
  Rect frame;
  double baseline = 0;     // from the frame's top
  bool truncated = false;  // narrower than the text: drawn on one line, ending in an ellipsis
};

// A circle of the frame's inscribed diameter, stroked; `trim` of its length is drawn, starting at
// `start_degrees` (clockwise from 3 o'clock) and going clockwise.
struct CircleStroke {
  Rect frame;
  double line_width = 5;
  bool round_caps = false;
  double trim = 1;
  double start_degrees = 0;
  Rgba color;
};

// A capsule (ends of half its height) filled with one colour, or with a gradient from `color` at
// its leading end to `gradient_end` at its trailing end.
struct Capsule {
  Rect frame;
  Rgba color;
  bool gradient = false;
  Rgba gradient_end;
};

// The widget's background: a linear gradient from the top-leading to the bottom-trailing corner.
struct Background {
  Rect frame;
  Rgba from, to;
};

using DisplayItem = std::variant<Background, TextItem, CircleStroke, Capsule>;
using DisplayList = std::vector<DisplayItem>;

}  // namespace zelvo::widget
