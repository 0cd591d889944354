#pragma once
// PNG pictures of any size whose pixels are all black, made in milliseconds and about a thousandth
// of their decoded size: the crafted icons that a decoder must not take at their word. The pixel
// data is one dynamic-Huffman deflate block of a literal zero followed by 258-byte copies of the
// byte before, two bits per copy, as a maximal compressor writes it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvo::testing {

namespace zero_png_detail {

inline std::uint32_t crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

inline std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string chunk(std::string_view type, std::string_view data) {
  std::string typed = std::string(type) + std::string(data);
  return be32(static_cast<std::uint32_t>(data.size())) + typed + be32(crc32(typed));
}

class Bits {
 public:
  // Header fields and extra bits go least significant bit first.
  void put(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bit((value >> i) & 1);
  }
  // Huffman codes go most significant bit first.
  void code(std::uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) bit((value >> i) & 1);
  }
  void zero_bits(std::uint64_t count) {
    for (; count > 0 && used_ != 0; --count) bit(0);
    out_.append(count / 8, '\0');
    for (count %= 8; count > 0; --count) bit(0);
  }
  std::string done() {
    if (used_) out_.push_back(static_cast<char>(byte_));
    return std::move(out_);
  }

 private:
  void bit(std::uint32_t b) {
    byte_ |= b << used_;
    if (++used_ == 8) {
      out_.push_back(static_cast<char>(byte_));
      byte_ = 0;
      used_ = 0;
    }
  }
  std::string out_;
  std::uint32_t byte_ = 0;
  int used_ = 0;
};

// A zlib stream of `n` zero bytes (n >= 1).
inline std::string zeros_zlib(std::uint64_t n) {
  Bits b;
  b.put(1, 1);   // the last block
  b.put(2, 2);   // dynamic codes
  b.put(29, 5);  // 286 literal/length codes, so that 285 (a copy of 258) is one
  b.put(0, 5);   // one distance code
  b.put(14, 4);  // 18 code-length code lengths, in the format's order
  // Order: 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1. Used: 18 (one bit), 1 and 2 (two bits each).
  const int order_lengths[18] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2};
  for (int l : order_lengths) b.put(static_cast<std::uint32_t>(l), 3);
  // Canonical codes: 18 -> 0, 1 -> 10, 2 -> 11.
  auto len1 = [&] { b.code(2, 2); };
  auto len2 = [&] { b.code(3, 2); };
  auto zeros = [&](int count) {  // code 18: 11 to 138 zero lengths
    b.code(0, 1);
    b.put(static_cast<std::uint32_t>(count - 11), 7);
  };
  // Literal/length lengths: 0 -> 2, 1..255 -> 0, 256 -> 2, 257..284 -> 0, 285 -> 1; distance 0 -> 1.
  len2();
  zeros(138);
  zeros(117);
  len2();
  zeros(28);
  len1();
  len1();
  // Canonical codes: 285 -> 0, literal 0 -> 10, end of block -> 11; distance 0 -> 0.
  b.code(2, 2);
  std::uint64_t left = n - 1;
  b.zero_bits(left / 258 * 2);  // each a length of 258 (code 0), then distance 1 (code 0)
  left %= 258;
  for (; left > 0; --left) b.code(2, 2);
  b.code(3, 2);
  const auto adler = static_cast<std::uint32_t>(((n % 65521) << 16) | 1);  // a stays 1; b adds it n times
  return std::string("\x78\x01", 2) + b.done() + be32(adler);
}

}  // namespace zero_png_detail

// An 8-bit RGB PNG of `width` x `height` black pixels.
inline std::string zero_png(std::uint32_t width, std::uint32_t height) {
  using namespace zero_png_detail;
  const std::string ihdr = be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
  const std::uint64_t raw = std::uint64_t{height} * (1 + std::uint64_t{width} * 3);  // a filter byte per row
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", zeros_zlib(raw)) + chunk("IEND", "");
}

// An ICNS container of (type, data) entries.
inline std::string icns_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  using zero_png_detail::be32;
  std::string body;
  for (const auto& [type, data] : entries) body += type + be32(static_cast<std::uint32_t>(data.size() + 8)) + data;
  return "icns" + be32(static_cast<std::uint32_t>(body.size() + 8)) + body;
}

}  // namespace zelvo::testing
