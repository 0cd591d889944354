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

}  // namespace zelvo
