/*
 * Splits an ICNS container into typed entries whose data are views into the caller's bytes, then
 * picks PNG-encoded entries either by data size or by the width and height read from their IHDR
 * header. Every length is checked before it is used, so short or truncated input yields fewer
 * entries, or none, instead of reads past the end.
 */
#include "formats/icns.hpp"

namespace zelvo {
namespace {

// Big-endian 32-bit read. Callers first make sure that four bytes from `at` exist.
std::uint32_t be32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

}  // namespace

std::optional<std::vector<IcnsEntry>> read_icns(std::string_view bytes) {
  if (bytes.size() < 8 || bytes.substr(0, 4) != "icns") return std::nullopt;
  // The header's length may claim less than the file holds; what lies beyond is not read.
  const std::size_t total = std::min<std::size_t>(bytes.size(), be32(bytes, 4));
  std::vector<IcnsEntry> entries;
  std::size_t at = 8;
  while (at + 8 <= total) {
    const std::size_t length = be32(bytes, at + 4);
    // A length under 8 cannot cover its own eight-byte header and would leave `at` where it is; a
    // length past `total` would overrun. Example: with total 100 and at 92, a length of 16 stops
    // the loop here.
    if (length < 8 || length > total - at) break;
    entries.push_back({std::string(bytes.substr(at, 4)), bytes.substr(at + 8, length - 8)});
    at += length;
  }
  return entries;
}

std::optional<std::string_view> largest_png(const std::vector<IcnsEntry>& entries) {
  std::optional<std::string_view> best;
  for (const auto& e : entries) {
    // On ties the first entry is kept, since only a strictly larger size replaces the best.
    if (e.data.starts_with(kPngSignature) && (!best || e.data.size() > best->size())) best = e.data;
  }
  return best;
}

std::optional<PngSize> png_size(std::string_view png) {
  // Signature (8), then the first chunk's length (4, always 13 for IHDR), type (4), width, height.
  if (png.size() < 24 || !png.starts_with(kPngSignature) || be32(png, 8) != 13 || png.substr(12, 4) != "IHDR") {
    return std::nullopt;
  }
  const PngSize size{be32(png, 16), be32(png, 20)};
  if (size.width == 0 || size.height == 0) return std::nullopt;  // no picture has an empty side
  return size;
}

bool png_within(std::string_view png, std::uint32_t max_side) {
  const auto size = png_size(png);
  return size && size->width <= max_side && size->height <= max_side;
}

std::vector<IcnsEntry> pngs_within(const std::vector<IcnsEntry>& entries, std::uint32_t max_side) {
  std::vector<IcnsEntry> out;
  for (const auto& e : entries) {
    if (png_within(e.data, max_side)) out.push_back(e);
  }
  return out;
}

}  // namespace zelvo
