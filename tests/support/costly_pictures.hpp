#pragma once
// Pictures that cost far more to decode than their size: a progressive JPEG whose last scan is
// repeated (gdk-pixbuf draws the whole picture again after each), and an SVG of blurred rectangles
// as large as the drawing (librsvg runs the blur over all of it for each). Plain forms of both
// come from the same makers with few scans or few rectangles.
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "base/child_process.hpp"

namespace zelvo::testing {

// A progressive JPEG of one colour, `side` pixels square, from ImageMagick (written into
// `folder`), with its last scan repeated `extra_scans` times before the end of the picture; none
// when ImageMagick cannot make one.
inline std::optional<std::string> progressive_jpeg(const std::string& folder, int side, int extra_scans) {
  const std::string path = folder + "/plain-" + std::to_string(side) + ".jpg";
  const std::string size = std::to_string(side) + "x" + std::to_string(side);
  auto run = run_program({"convert", "-size", size, "xc:#3366cc", "-interlace", "JPEG", path});
  if (!run || !run->succeeded()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t last = jpeg.rfind("\xFF\xDA");
  if (jpeg.size() < 4 || !jpeg.ends_with("\xFF\xD9") || last == std::string::npos) return std::nullopt;
  const std::string scan = jpeg.substr(last, jpeg.size() - 2 - last);
  std::string out = jpeg.substr(0, jpeg.size() - 2);
  out.reserve(out.size() + scan.size() * static_cast<std::size_t>(extra_scans) + 2);
  for (int i = 0; i < extra_scans; ++i) out += scan;
  return out + "\xFF\xD9";
}

// An SVG `side` pixels square of `rectangles` rectangles as large as the drawing, each blurred.
inline std::string blurred_svg(int rectangles, int side) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(side) + "\" height=\"" +
                    std::to_string(side) +
                    "\"><defs><filter id=\"b\"><feGaussianBlur stdDeviation=\"40\"/></filter></defs>";
  for (int i = 0; i < rectangles; ++i) {
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#" + std::to_string(100000 + i % 900000) +
           "\" filter=\"url(#b)\"/>";
  }
  return svg + "</svg>";
}

}  // namespace zelvo::testing
