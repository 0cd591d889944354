// The layouts as display lists: what is drawn, in which font and colour, and where, without pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "layouts.hpp"

namespace zelvo::widget {
namespace {

// Collects a copy of every item whose variant holds T, in display-list order. The tests rely on
// that order to tell tracks from arcs and to pair placeholder bars with texts.
template <class T>
std::vector<T> all(const DisplayList& list) {
  std::vector<T> out;
  for (const auto& i : list) {
    if (auto* t = std::get_if<T>(&i)) out.push_back(*t);
  }
  return out;
}

// The strings of every TextItem in draw order, so one comparison checks both which texts appear
// and the order they are emitted in.
std::vector<std::string> texts(const DisplayList& list) {
  std::vector<std::string> out;
  for (const auto& t : all<TextItem>(list)) out.push_back(t.text);
  return out;
}

// Returns the first TextItem whose text equals s exactly, or nullptr when none does. Callers that
// dereference the result without a check assume the text is present.
const TextItem* text(const DisplayList& list, const std::string& s) {
  for (const auto& i : list) {
    if (auto* t = std::get_if<TextItem>(&i); t && t->text == s) return t;
  }
  return nullptr;
}

bool has_text(const DisplayList& list, const std::string& s) { return text(list, s) != nullptr; }

// The arcs drawn over the rings' tracks, and the fills over the bar's track.
std::vector<CircleStroke> arcs(const DisplayList& l) {
  std::vector<CircleStroke> out;
  for (const auto& c : all<CircleStroke>(l)) {
    // Round caps mark the value arc; the full-circle track under it is drawn without them.
    if (c.round_caps) out.push_back(c);
  }
  return out;
}
std::vector<Capsule> fills(const DisplayList& l) {
  std::vector<Capsule> out;
  for (const auto& c : all<Capsule>(l)) {
    // Only the fill carries a gradient; the track capsule under it is flat.
    if (c.gradient) out.push_back(c);
  }
  return out;
}

// Both helpers render at the family's own constant size, so the frame checks below can compare
// against kSmallWidth, kSmallHeight, kMediumWidth and kMediumHeight directly.
DisplayList small(const Stats& s) { return StatsWidgetView(Family::small, s, kSmallWidth, kSmallHeight); }
DisplayList medium(const Stats& s) { return StatsWidgetView(Family::medium, s, kMediumWidth, kMediumHeight); }

// True when r lies within the content margin on all four sides. The 0.01 slack absorbs
// floating-point rounding in the computed positions.
bool inside(const Rect& r, double w, double h) {
  return r.x >= kContentMargin - 0.01 && r.y >= kContentMargin - 0.01 && r.x + r.w <= w - kContentMargin + 0.01 &&
         r.y + r.h <= h - kContentMargin + 0.01;
}

TEST(Layouts, TheSmallLayoutOfTheSample) {
  const DisplayList l = small(Stats::sample);
  // The expected vector is also the emission order: the header, the processor caption, number and
  // sign, the ring's percentage, and then the memory caption and figure.
  EXPECT_EQ(texts(l), (std::vector<std::string>{"Zelvo", "CPU", "23", "%", "65%", "MEMORY", "10.43 GB"}));
  const auto bg = all<Background>(l);
  // Exactly one Background, spanning the widget's full width and painted between the two gradient
  // ends.
  ASSERT_EQ(bg.size(), 1u);
  EXPECT_EQ(bg[0].from, kBackgroundFrom);
  EXPECT_EQ(bg[0].to, kBackgroundTo);
  EXPECT_EQ(bg[0].frame.w, kSmallWidth);

  // Fonts are compared whole, so a change in any of their fields, not only size and weight, fails
  // these checks.
  EXPECT_EQ(text(l, "Zelvo")->font, (Font{11, Weight::semibold}));
  EXPECT_EQ(text(l, "CPU")->font, (Font{9, Weight::medium, true, false, 0.8}));
  EXPECT_EQ(text(l, "CPU")->color, kSecondary);
  EXPECT_EQ(text(l, "23")->font, (Font{34, Weight::semibold, false, true}));
  EXPECT_EQ(text(l, "23")->color, kPrimary);
  EXPECT_EQ(text(l, "%")->font, (Font{15, Weight::medium}));
  EXPECT_EQ(text(l, "%")->color, kSecondary);
  // The number and its percent sign share a baseline.
  EXPECT_NEAR(text(l, "23")->frame.y + text(l, "23")->baseline, text(l, "%")->frame.y + text(l, "%")->baseline, 0.01);
  EXPECT_EQ(text(l, "65%")->font, (Font{11, Weight::semibold, false, true}));
  EXPECT_EQ(text(l, "10.43 GB")->font, (Font{11, Weight::medium}));

  const auto rings = all<CircleStroke>(l);
  // Only two strokes: the track first, then the value arc, so index 0 is the track and index 1 is
  // the arc.
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0].color, kTrack);
  EXPECT_FALSE(rings[0].round_caps);
  // A trim of 1 is the whole circle, so the track is never shortened.
  EXPECT_EQ(rings[0].trim, 1);
  EXPECT_EQ(rings[1].color, kPurple);
  EXPECT_EQ(rings[1].start_degrees, -90);
  // The arc's trim is the sample's used memory over its total, 11200000000 / 17179869184 ≈ 0.652,
  // the same share the ring prints as "65%".
  EXPECT_NEAR(rings[1].trim, 11'200'000'000.0 / 17'179'869'184.0, 1e-12);
  EXPECT_EQ(rings[1].frame.w, 36);
  EXPECT_EQ(rings[1].frame.h, 36);
  EXPECT_EQ(rings[1].line_width, 5);
  // The memory row sits at the bottom, the header at the top, all inside the margins.
  EXPECT_NEAR(rings[1].frame.y + 36, kSmallHeight - kContentMargin, 0.01);
  EXPECT_NEAR(text(l, "Zelvo")->frame.y, kContentMargin, 0.01);
  for (const auto& t : all<TextItem>(l)) EXPECT_TRUE(inside(t.frame, kSmallWidth, kSmallHeight)) << t.text;
  // The small layout has no disk bar, so it has no Capsule at all.
  EXPECT_TRUE(all<Capsule>(l).empty());
}

TEST(Layouts, TheMediumLayoutOfTheSample) {
  const DisplayList l = medium(Stats::sample);
  // Medium adds the battery after the title and the network and disk blocks after the ring, and it
  // has no memory caption.
  EXPECT_EQ(texts(l), (std::vector<std::string>{"Zelvo", "82%", "CPU", "23", "%", "65%", "NETWORK", "\u2193 3.9 MB/s",
                                                "\u2191 215 KB/s", "MACINTOSH HD", "121.07 GB free"}));
  EXPECT_EQ(text(l, "82%")->font, (Font{10, Weight::regular, true}));
  EXPECT_EQ(text(l, "82%")->color, kSecondary);
  EXPECT_EQ(text(l, "23")->font.size, 30);
  EXPECT_EQ(text(l, "%")->font.size, 13);
  EXPECT_EQ(text(l, "\u2193 3.9 MB/s")->color, kPrimary);
  EXPECT_EQ(text(l, "\u2191 215 KB/s")->color, kSecondary);
  EXPECT_EQ(text(l, "\u2191 215 KB/s")->font, (Font{12, Weight::semibold, false, true}));
  EXPECT_EQ(text(l, "121.07 GB free")->font, (Font{10}));
  // The battery and the free space end at the trailing margin.
  const double right = kMediumWidth - kContentMargin;
  // Both right-aligned texts end at the width minus the margin, within 0.01.
  EXPECT_NEAR(text(l, "82%")->frame.x + text(l, "82%")->frame.w, right, 0.01);
  EXPECT_NEAR(text(l, "121.07 GB free")->frame.x + text(l, "121.07 GB free")->frame.w, right, 0.01);

  // Medium draws a single ring, 44 points wide against 36 in the small layout.
  EXPECT_EQ(arcs(l).size(), 1u);
  EXPECT_EQ(arcs(l)[0].frame.w, 44);
  const auto bar = all<Capsule>(l);
  // There are two capsules: the flat track first, then the gradient fill drawn over it.
  ASSERT_EQ(bar.size(), 2u);
  EXPECT_EQ(bar[0].color, kTrack);
  // The track spans the full content width between the two side margins.
  EXPECT_NEAR(bar[0].frame.w, kMediumWidth - 2 * kContentMargin, 0.01);
  EXPECT_EQ(bar[0].frame.h, 6);
  EXPECT_NEAR(bar[0].frame.y + 6, kMediumHeight - kContentMargin, 0.01) << "the disk block at the bottom";
  EXPECT_TRUE(bar[1].gradient);
  EXPECT_EQ(bar[1].color, kPink);
  EXPECT_EQ(bar[1].gradient_end, kViolet);
  // The fill's length relative to the track is the expected disk share, 330/460 ≈ 0.717.
  EXPECT_NEAR(bar[1].frame.w / bar[0].frame.w, 330.0 / 460.0, 1e-9);
  for (const auto& t : all<TextItem>(l)) EXPECT_TRUE(inside(t.frame, kMediumWidth, kMediumHeight)) << t.text;
  // Ring, processor and network columns in one row, tops aligned, left to right.
  EXPECT_NEAR(text(l, "CPU")->frame.y, text(l, "NETWORK")->frame.y, 0.01);
  EXPECT_NEAR(arcs(l)[0].frame.y, text(l, "CPU")->frame.y, 0.01);
  // The processor figure lies left of the ring, and the ring's right edge (x plus 44) lies left of
  // the network column.
  EXPECT_LT(text(l, "23")->frame.x, arcs(l)[0].frame.x);
  EXPECT_LT(arcs(l)[0].frame.x + 44, text(l, "NETWORK")->frame.x);
}

// The bottom edge of a text's frame. Like text(), it expects a non-null item.
double bottom(const TextItem* t) { return t->frame.y + t->frame.h; }

TEST(Layouts, ItemsKeepTheirSpacing) {
  const DisplayList s = small(Stats::sample);
  // Small-layout gaps: 6 points below the header and below the caption, 1 between the number and
  // its percent sign, 8 between the ring and the memory caption, and 1 between the caption and its
  // figure.
  EXPECT_NEAR(text(s, "CPU")->frame.y - bottom(text(s, "Zelvo")), 6, 0.01);
  EXPECT_NEAR(text(s, "23")->frame.y - bottom(text(s, "CPU")), 6, 0.01);
  EXPECT_NEAR(text(s, "%")->frame.x - (text(s, "23")->frame.x + text(s, "23")->frame.w), 1, 0.01);
  EXPECT_NEAR(text(s, "MEMORY")->frame.x - (arcs(s)[0].frame.x + 36), 8, 0.01);
  EXPECT_NEAR(text(s, "10.43 GB")->frame.y - bottom(text(s, "MEMORY")), 1, 0.01);
  // The ring and its caption column are centred on one another.
  const double ring_middle = arcs(s)[0].frame.y + 18;
  // The caption column's middle is the average of the caption's top and the figure's bottom.
  EXPECT_NEAR((text(s, "MEMORY")->frame.y + bottom(text(s, "10.43 GB"))) / 2, ring_middle, 0.01);
  EXPECT_NEAR(text(s, "65%")->frame.y + text(s, "65%")->frame.h / 2, ring_middle, 0.01);

  const DisplayList m = medium(Stats::sample);
  // Medium gaps differ from the small ones: 8 below the header, 2 below the caption, 3 between
  // network rows, and 12 on each side of the ring.
  EXPECT_NEAR(text(m, "CPU")->frame.y - bottom(text(m, "Zelvo")), 8, 0.01);
  EXPECT_NEAR(text(m, "23")->frame.y - bottom(text(m, "CPU")), 2, 0.01);
  EXPECT_NEAR(text(m, "\u2193 3.9 MB/s")->frame.y - bottom(text(m, "NETWORK")), 3, 0.01);
  EXPECT_NEAR(text(m, "\u2191 215 KB/s")->frame.y - bottom(text(m, "\u2193 3.9 MB/s")), 3, 0.01);
  // The processor column's right edge is whichever reaches further, the caption or the number's
  // trailing percent sign.
  const double cpu_right = std::max(text(m, "CPU")->frame.x + text(m, "CPU")->frame.w, text(m, "%")->frame.x + text(m, "%")->frame.w);
  EXPECT_NEAR(arcs(m)[0].frame.x - cpu_right, 12, 0.01);
  EXPECT_NEAR(text(m, "NETWORK")->frame.x - (arcs(m)[0].frame.x + 44), 12, 0.01);
  // The disk row is as high as its taller text; the caption is centred in it.
  const double row_bottom = std::max(bottom(text(m, "MACINTOSH HD")), bottom(text(m, "121.07 GB free")));
  // The track starts 4 points below the disk row's bottom, which is the lower of the two texts'
  // bottoms.
  EXPECT_NEAR(all<Capsule>(m)[0].frame.y - row_bottom, 4, 0.01);
  EXPECT_NEAR(text(m, "MACINTOSH HD")->frame.y + text(m, "MACINTOSH HD")->frame.h / 2,
              text(m, "121.07 GB free")->frame.y + text(m, "121.07 GB free")->frame.h / 2, 0.01);
}

TEST(Layouts, BatteryTexts) {
  // Only the battery fields change from the sample, so every other text stays fixed.
  Stats s = Stats::sample;
  s.battery = 99.5;
  s.charging = true;
  // 99.5 is rounded to 100, and charging puts the lightning sign right before it, with no space.
  EXPECT_TRUE(has_text(medium(s), "\u26A1100%"));
  EXPECT_EQ(texts(small(s)), texts(small(Stats::sample))) << "the small header never shows the battery";

  s.battery.reset();
  s.charging = false;
  // Without a battery reading the medium layout loses exactly one text, the percentage.
  const auto without = texts(medium(s));
  EXPECT_EQ(without.size(), texts(medium(Stats::sample)).size() - 1);
  EXPECT_FALSE(has_text(medium(s), "82%"));
}

// A share is printed even when it is negative or above 100%, but an arc or fill appears only for a
// share above zero and is capped at the full track, and free space never goes below zero. For
// example, "a little" has 1 of 100, which gives "1%", a trim of 0.01, and a fill 0.01 of the
// content width.
TEST(Layouts, SharesAtTheirEdges) {
  struct Case {
    const char* what;
    double memUsed, memTotal, diskUsed, diskTotal;
    const char* ring_text;
    std::optional<double> arc;  // none: no arc at all
    std::optional<double> bar;  // share of the track filled; none: no fill
    const char* free_text;
  } cases[] = {
      {"no memory total, no disk total", 5, 0, 5, 0, "0%", std::nullopt, std::nullopt, "Zero KB free"},
      {"nothing in use", 0, 100, 0, 100, "0%", std::nullopt, std::nullopt, "100 bytes free"},
      {"a negative share", -50, 100, -50, 100, "-50%", std::nullopt, std::nullopt, "150 bytes free"},
      {"use above capacity", 150, 100, 2048 + 1024, 2048, "150%", 1.0, 1.0, "Zero KB free"},
      {"not a number", std::nan(""), 100, std::nan(""), 100, "0%", std::nullopt, std::nullopt, "Zero KB free"},
      {"a little", 1, 100, 1, 100, "1%", 0.01, 0.01, "99 bytes free"},
  };
  for (const auto& c : cases) {
    Stats s = Stats::sample;
    s.memUsed = c.memUsed;
    s.memTotal = c.memTotal;
    s.diskUsed = c.diskUsed;
    s.diskTotal = c.diskTotal;
    // Only the medium layout has the disk bar, so each case renders medium. "Use above capacity"
    // prints "150%" but caps the arc and fill at 1, and "a negative share" prints "-50%" and 100 −
    // (−50) = 150 bytes free with no arc.
    const DisplayList l = medium(s);
    EXPECT_TRUE(has_text(l, c.ring_text)) << c.what;
    EXPECT_TRUE(has_text(l, c.free_text)) << c.what;
    const auto a = arcs(l);
    // ASSERT stops the case before a[0] or f[0] is read when the count is wrong.
    ASSERT_EQ(a.size(), c.arc ? 1u : 0u) << c.what;
    if (c.arc) {
      EXPECT_NEAR(a[0].trim, *c.arc, 1e-12) << c.what;
    }
    const auto f = fills(l);
    ASSERT_EQ(f.size(), c.bar ? 1u : 0u) << c.what;
    if (c.bar) {
      EXPECT_NEAR(f[0].frame.w, *c.bar * (kMediumWidth - 2 * kContentMargin), 1e-9) << c.what;
    }
    // Every figure that reaches the painter is finite.
    for (const auto& r : all<CircleStroke>(l)) EXPECT_TRUE(std::isfinite(r.trim) && r.trim >= 0 && r.trim <= 1) << c.what;
    for (const auto& r : all<Capsule>(l)) EXPECT_TRUE(std::isfinite(r.frame.w) && r.frame.w >= 0) << c.what;
  }
}

TEST(Layouts, ProcessorFigures) {
  // Whole-number display with halves rounded up: 2.5 gives "3", 2.4 gives "2" and 99.5 gives
  // "100". Both families must agree.
  for (auto [cpu, shown] : {std::pair{2.5, "3"}, {2.4, "2"}, {0.0, "0"}, {99.5, "100"}}) {
    Stats s = Stats::sample;
    s.cpu = cpu;
    EXPECT_TRUE(has_text(small(s), shown)) << cpu;
    EXPECT_TRUE(has_text(medium(s), shown)) << cpu;
  }
}

TEST(Layouts, CaptionsAreUpperCaseOnOneLine) {
  Stats s = Stats::sample;
  // A lower-case name with accented letters, too long for the disk row.
  s.diskName = "données de l'équipe et une étiquette bien trop longue pour la ligne";
  const DisplayList l = medium(s);
  // The caption is upper-cased, accented letters included, kept on one line and flagged truncated,
  // while the free-space text beside it keeps its full width.
  const TextItem* caption = text(l, "DONNÉES DE L'ÉQUIPE ET UNE ÉTIQUETTE BIEN TROP LONGUE POUR LA LIGNE");
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(caption->truncated);
  const TextItem* free = text(l, "121.07 GB free");
  ASSERT_NE(free, nullptr);
  EXPECT_FALSE(free->truncated) << "the free space keeps its text";
  // Truncation keeps the caption's right edge left of the free text, so the two never overlap.
  EXPECT_LT(caption->frame.x + caption->frame.w, free->frame.x);
  EXPECT_TRUE(inside(caption->frame, kMediumWidth, kMediumHeight));
}

// The placeholder keeps the widget's frame and says nothing: no text, no figure's fill, each text's
// place a faint bar inside it.
TEST(Layouts, APlaceholderShowsNoFigure) {
  // Both families are redacted from their full sample lists.
  for (const DisplayList& view : {small(Stats::sample), medium(Stats::sample)}) {
    const DisplayList blank = redacted(view);
    EXPECT_TRUE(all<TextItem>(blank).empty());
    EXPECT_TRUE(arcs(blank).empty());
    EXPECT_TRUE(fills(blank).empty());
    ASSERT_FALSE(all<Background>(blank).empty());
    // The background keeps the same width, so the placeholder occupies the same frame.
    EXPECT_EQ(all<Background>(blank).front().frame.w, all<Background>(view).front().frame.w);
    // The tracks stay where they were.
    std::vector<CircleStroke> tracks;
    for (const auto& c : all<CircleStroke>(view)) {
      // Tracks are the strokes without round caps; the blank list must keep exactly that many
      // strokes, all in the track colour.
      if (!c.round_caps) tracks.push_back(c);
    }
    ASSERT_EQ(all<CircleStroke>(blank).size(), tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) EXPECT_EQ(all<CircleStroke>(blank)[i].color, kTrack);
    const auto shown = all<TextItem>(view);
    std::vector<Capsule> bars;
    for (const auto& c : all<Capsule>(blank)) {
      // Any capsule not in the track colour counts as a placeholder bar, so a kept bar track is
      // left out of the pairing.
      if (!(c.color == kTrack)) bars.push_back(c);
    }
    // One bar per former text, in the same order, which lets the loop pair bars[i] with shown[i].
    ASSERT_EQ(bars.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      SCOPED_TRACE(shown[i].text);
      const Rect& t = shown[i].frame;
      const Rect& b = bars[i].frame;
      EXPECT_EQ(b.x, t.x);
      EXPECT_EQ(b.w, t.w);
      EXPECT_GT(b.h, 0);
      // Each bar shares its text's horizontal extent and sits within its vertical extent, with
      // 1e-9 slack at the bottom.
      EXPECT_GE(b.y, t.y);
      EXPECT_LE(b.y + b.h, t.y + t.h + 1e-9);
      // An alpha under 0.25 keeps the bars faint.
      EXPECT_LT(bars[i].color.a, 0.25);
    }
  }
}

}  // namespace
}  // namespace zelvo::widget
