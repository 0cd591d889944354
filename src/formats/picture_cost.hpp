#pragma once
// What a picture costs to decode, judged from its bytes before any decoder sees them. Some
// pictures cost far more than their size: gdk-pixbuf draws a progressive JPEG whole again after
// each of its scans, and librsvg runs every filter over the whole drawing each time an element
// uses it, so a few bytes a scan or an element can stand for seconds. Each check is one pass over
// the bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// More scans than this is refused whatever the picture's size: each costs some microseconds
// however small the picture. Real progressive JPEGs have about ten.
inline constexpr std::uint64_t kJpegMaxScans = 1024;
// Scans times pixels: 64 scans of a picture of 1024 x 1024 pixels, some 170 ms here.
inline constexpr std::uint64_t kJpegScanPixels = std::uint64_t{64} << 20;
// Filter passes times the pixels of the drawing: 64 passes at 128 x 128 pixels, some 0.35 s here.
inline constexpr std::uint64_t kSvgFilterPixels = std::uint64_t{1} << 20;

struct JpegShape {
  std::uint64_t scans = 0;
  std::uint32_t width = 0, height = 0;  // the largest frame header's
  bool operator==(const JpegShape&) const = default;
};

// The markers of a JPEG as libjpeg walks them, up to the end of the picture: the scans and the
// frame size. None when the bytes are not a JPEG.
std::optional<JpegShape> jpeg_shape(std::string_view bytes);

struct SvgShape {
  std::uint64_t elements = 0;
  std::uint64_t filter_passes = 0;  // as estimated below
  bool operator==(const SvgShape&) const = default;
};

// How many filter passes drawing the text may take, read from its markup: each element that
// names a filter counts that filter's primitives (the largest filter's when it names none known),
// a filter named from a style sheet may reach every element, and each <use> may draw a filtered
// element again. A bound on what is written, not on what entities or nested references could
// make of it: those are left to the converter's processor-time limit.
SvgShape svg_shape(std::string_view text);

// Why decoding `bytes` into a picture of at most `side` pixels a side would cost too much, or
// none when its shape shows no such cost.
std::optional<std::string> costly_picture(std::string_view bytes, std::uint32_t side);

// Whether a picture beginning with `head` is of a kind whose decoding cost its size bounds: PNG
// and ICNS, as the converter reads them.
bool cost_follows_size(std::string_view head);

}  // namespace zelvo
