/*
 * Splits an ICNS file into entries whose data views point into the caller's bytes, so those bytes
 * must outlive the result; largest_png then picks among those entries.
 */
#include "platform/icns.hpp"

namespace zelvo {
namespace {

// Reads four bytes big-endian; callers check that at + 3 lies inside the bytes.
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
    // Written as total - at so it cannot overflow. For example, with total 100, at 92 and length
    // 16, 16 > 8 and reading stops.
    if (length < 8 || length > total - at) break;
    entries.push_back({std::string(bytes.substr(at, 4)), bytes.substr(at + 8, length - 8)});
    at += length;
  }
  return entries;
}

std::optional<std::string_view> largest_png(const std::vector<IcnsEntry>& entries) {
  std::optional<std::string_view> best;
  for (const auto& e : entries) {
    // Strictly larger, so among equal sizes the first in file order wins.
    if (e.data.starts_with(kPngSignature) && (!best || e.data.size() > best->size())) best = e.data;
  }
  return best;
}

}  // namespace zelvo
