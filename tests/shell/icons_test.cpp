// The icon files and the window icon, as the build renders them from the product mark.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "shell/context.hpp"

namespace zelvo {
namespace {

// Directory the build passes in as ZELVO_ICONS_DIR; every test below reads its files from under
// it.
const std::string kIcons = ZELVO_ICONS_DIR;

// Uses EXPECT rather than ASSERT, so a missing file records a failure and returns an empty string,
// which decode_png then reports as width 0.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Decoded {
  int width = 0, height = 0;
  std::string rgba;  // rows from the top, four bytes a pixel
};

// A PNG as gdk-pixbuf reads it; width 0 when it does not decode.
Decoded decode_png(std::string_view bytes) {
  Decoded d;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // Only four-channel pixbufs are copied, so a PNG without alpha also comes back with width 0.
  if (pixbuf && gdk_pixbuf_get_n_channels(pixbuf) == 4) {
    d.width = gdk_pixbuf_get_width(pixbuf);
    d.height = gdk_pixbuf_get_height(pixbuf);
    const auto* pixels = reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(pixbuf));
    for (int y = 0; y < d.height; ++y) {
      // A row in the pixbuf can be padded past width * 4 bytes, so only width * 4 bytes per row
      // are copied; this keeps rgba tightly packed and comparable byte for byte with
      // window_icon_pixels.
      d.rgba.append(pixels + y * gdk_pixbuf_get_rowstride(pixbuf), static_cast<std::size_t>(d.width) * 4);
    }
  }
  // The pixbuf belongs to the loader, so unreferencing the loader is the only release needed.
  g_object_unref(loader);
  return d;
}

// Big-endian read with no bounds check, so callers check sizes first; for example, bytes 00 00 01
// 00 give 256.
std::uint32_t be32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

// Little-endian read of n bytes, walking from the highest byte down; for example, n = 2 over bytes
// 20 00 gives 32.
std::uint32_t le(std::string_view b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

TEST(IconFiles, PngsAtTheirSizesAndTheWindowIconIsThe32PixelOne) {
  const std::pair<const char*, int> files[] = {{"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
  for (const auto& [name, size] : files) {
    Decoded d = decode_png(read_file(kIcons + "/" + name));
    EXPECT_EQ(d.width, size) << name;
    EXPECT_EQ(d.height, size) << name;
  }
  Decoded small = decode_png(read_file(kIcons + "/32x32.png"));
  auto pixels = window_icon_pixels();
  EXPECT_EQ(small.rgba, std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
}

TEST(IconFiles, IcnsHoldsThe128And256PixelPngs) {
  std::string icns = read_file(kIcons + "/icon.icns");
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(icns.substr(0, 4), "icns");
  // The ICNS header is the four-byte magic followed by the total file length, and that length
  // counts these 8 header bytes.
  EXPECT_EQ(be32(icns, 4), icns.size());
  std::map<std::string, int> sizes;
  std::size_t at = 8;
  // Each element is a four-byte type and a four-byte length that includes those 8 bytes. Requiring
  // a length of at least 8 keeps the loop moving, and the walk must end exactly at the end of the
  // file.
  while (at + 8 <= icns.size()) {
    std::uint32_t length = be32(icns, at + 4);
    ASSERT_GE(length, 8u);
    ASSERT_LE(at + length, icns.size());
    // Keyed by element type, so a repeated type overwrites the earlier entry; a payload that is
    // not a PNG records 0.
    sizes[icns.substr(at, 4)] = decode_png(std::string_view(icns).substr(at + 8, length - 8)).width;
    at += length;
  }
  EXPECT_EQ(at, icns.size());
  EXPECT_EQ(sizes, (std::map<std::string, int>{{"ic07", 128}, {"ic08", 256}}));
}

TEST(IconFiles, IcoDirectoryPointsAtPngsOfTheSizesItNames) {
  std::string ico = read_file(kIcons + "/icon.ico");
  ASSERT_GE(ico.size(), 6u);
  // The six-byte ICO header holds a reserved zero, the type and the image count.
  EXPECT_EQ(le(ico, 0, 2), 0u);
  EXPECT_EQ(le(ico, 2, 2), 1u);  // an icon, not a cursor
  std::uint32_t count = le(ico, 4, 2);
  ASSERT_EQ(count, 3u);
  std::vector<int> sizes;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Directory entries are 16 bytes each and follow the header; for example, the third entry (i =
    // 2) starts at 6 + 32 = 38.
    std::size_t entry = 6 + 16 * i;
    // A width byte of 0 stands for 256.
    int width = static_cast<std::uint8_t>(ico[entry]) ? static_cast<std::uint8_t>(ico[entry]) : 256;
    std::uint32_t bytes = le(ico, entry + 8, 4), offset = le(ico, entry + 12, 4);
    ASSERT_LE(offset + bytes, ico.size());
    Decoded d = decode_png(std::string_view(ico).substr(offset, bytes));
    EXPECT_EQ(d.width, width);
    EXPECT_EQ(le(ico, entry + 6, 2), 32u) << "bits per pixel";
    sizes.push_back(width);
  }
  EXPECT_EQ(sizes, (std::vector<int>{32, 128, 256}));
}

}  // namespace
}  // namespace zelvo
