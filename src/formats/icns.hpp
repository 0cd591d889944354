#pragma once
// The ICNS container: a header ("icns", total length) and entries (a four-byte type, a length
// that counts its own eight bytes, the data). Read with every length checked against the bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

struct IcnsEntry {
  std::string type;       // four bytes, e.g. "ic10"
  std::string_view data;  // inside the bytes given to read_icns
};

// The entries in file order; none when the header is not that of an ICNS file. Entries after one
// whose length does not fit are dropped.
std::optional<std::vector<IcnsEntry>> read_icns(std::string_view bytes);

inline constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// The PNG-encoded entry with the most data (the largest picture), if any.
std::optional<std::string_view> largest_png(const std::vector<IcnsEntry>& entries);

struct PngSize {
  std::uint32_t width = 0, height = 0;
  bool operator==(const PngSize&) const = default;
};

// A PNG's picture size from its header (the signature, then the IHDR chunk, which must come
// first), read before anything is decoded; none when the bytes do not begin so.
std::optional<PngSize> png_size(std::string_view png);

// Whether a PNG's header says at most `max_side` pixels a side; false when it cannot be read.
bool png_within(std::string_view png, std::uint32_t max_side);

// The PNG entries whose header says at most `max_side` pixels a side, in file order. An entry whose
// header cannot be read is left out with the oversized ones.
std::vector<IcnsEntry> pngs_within(const std::vector<IcnsEntry>& entries, std::uint32_t max_side);

}  // namespace zelvo
