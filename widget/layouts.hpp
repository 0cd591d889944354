#pragma once
// The widget's two layouts, computed into a display list: stacks of texts, rings and bars laid out
// the way the system's declarative views lay them out (a column or a row gives its spacers what
// the fixed items leave).
#include "display_list.hpp"
#include "stats.hpp"

namespace zelvo::widget {

enum class Family { small, medium };

// The widget families' sizes and the content margins inside them, in points.
inline constexpr double kSmallWidth = 170, kSmallHeight = 170;
inline constexpr double kMediumWidth = 364, kMediumHeight = 170;
inline constexpr double kContentMargin = 16;

// The palette.
inline constexpr Rgba kPink{1.0, 0.24, 0.51, 1};
inline constexpr Rgba kViolet{0.49, 0.23, 0.93, 1};
inline constexpr Rgba kPurple{0.75, 0.35, 0.95, 1};
inline constexpr Rgba kPrimary{1, 1, 1, 1};
inline constexpr Rgba kSecondary{1, 1, 1, 0.55};
inline constexpr Rgba kTrack{1, 1, 1, 0.12};
inline constexpr Rgba kBackgroundFrom{0.12, 0.10, 0.13, 1};
inline constexpr Rgba kBackgroundTo{0.07, 0.07, 0.09, 1};

// The whole widget for `family` (the small layout for small, the medium one for every other):
// the background over width x height, then the layout centred inside the content margins.
DisplayList StatsWidgetView(Family family, const Stats& stats, double width, double height);

// The same view as a placeholder, as the system's widgets draw one: the background and the empty
// tracks stay, each text becomes a blank bar of its size in a faint shade of its colour, and the
// figures' fills (rings' arcs, the bar's gradient) are left out, so nothing reads as a reading.
DisplayList redacted(const DisplayList& view);

}  // namespace zelvo::widget
