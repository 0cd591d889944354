// Build-time tool: renders the product mark (an SVG) as the application's icon files, and writes
// the 32-pixel rendering as RGBA pixels into a C++ source, the window's default icon. Nothing is
// decoded at run time.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "generated_source.hpp"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One size of the mark. pixbuf keeps the pixels for the RGBA array and is released at the end of
// main; png holds the encoded file that each container embeds.
struct Rendering {
  int size = 0;
  GdkPixbuf* pixbuf = nullptr;
  Bytes png;
};

// Prints the message, with the GLib error's text when one is given, and ends the process with
// status 1, so callers go on only after a success.
[[noreturn]] void fail(const std::string& what, GError* error = nullptr) {
  std::fprintf(stderr, "make_icons: %s%s%s\n", what.c_str(), error ? ": " : "", error ? error->message : "");
  std::exit(1);
}

Rendering render(const char* svg, int size) {
  GError* error = nullptr;
  // The SVG is scaled to fit size by size with its aspect ratio kept, so a mark that is not square
  // comes out short on one side, and the check below refuses it.
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file_at_size(svg, size, size, &error);
  if (!loaded) fail(std::string("cannot render ") + svg, error);
  if (gdk_pixbuf_get_width(loaded) != size || gdk_pixbuf_get_height(loaded) != size) {
    fail(std::string(svg) + " is not square");
  }
  // Always four 8-bit channels, so the pixels can be read as RGBA.
  GdkPixbuf* pixbuf = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  gchar* buffer = nullptr;
  gsize length = 0;
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", &error, nullptr)) fail("cannot write a PNG", error);
  // The PNG bytes are copied into the vector so that GLib's buffer can be freed right away.
  Rendering r{size, pixbuf, Bytes(buffer, buffer + length)};
  g_free(buffer);
  return r;
}

// The pixbuf may pad each row out to rowstride; copying only width × 4 bytes of every row drops
// that padding, so 32 by 32 pixels give exactly 4,096 bytes.
Bytes rgba_rows(GdkPixbuf* pixbuf) {
  int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  Bytes out;
  for (int y = 0; y < height; ++y) out.insert(out.end(), pixels + y * stride, pixels + y * stride + width * 4);
  return out;
}

void put_be32(Bytes& out, std::uint32_t v) {
  // Most significant byte first: 0x00001234 is written as 00 00 12 34.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_le(Bytes& out, std::uint32_t v, int bytes) {
  // Lowest byte first, `bytes` of them: 300 in two bytes is written as 2C 01.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Apple's container: "icns", the whole length, then typed entries; ic07 and ic08 hold 128- and
// 256-pixel PNGs.
Bytes icns(const Rendering& r128, const Rendering& r256) {
  Bytes body;
  for (auto [type, r] : {std::pair{"ic07", &r128}, std::pair{"ic08", &r256}}) {
    body.insert(body.end(), type, type + 4);
    // An entry's length counts its own 8-byte header (type and length) as well as the PNG.
    put_be32(body, static_cast<std::uint32_t>(8 + r->png.size()));
    body.insert(body.end(), r->png.begin(), r->png.end());
  }
  Bytes out = {'i', 'c', 'n', 's'};
  // The total length likewise includes the 8-byte "icns" header.
  put_be32(out, static_cast<std::uint32_t>(8 + body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The Windows container: a directory of entries, each a PNG (a width of 256 is written as 0).
Bytes ico(const std::vector<const Rendering*>& renderings) {
  Bytes out;
  // The header: reserved 0, type 1 (icon), then the number of entries.
  put_le(out, 0, 2);
  put_le(out, 1, 2);
  put_le(out, static_cast<std::uint32_t>(renderings.size()), 2);
  // The images start after the 6-byte header and one 16-byte directory entry per image: 6 + 16 × 3
  // = 54 for the three sizes written here.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * renderings.size());
  for (const Rendering* r : renderings) {
    // size % 256 turns 256 into 0, as the format asks, and leaves 32 and 128 unchanged.
    out.push_back(static_cast<std::uint8_t>(r->size % 256));
    out.push_back(static_cast<std::uint8_t>(r->size % 256));
    put_le(out, 0, 2);   // no palette, reserved
    put_le(out, 1, 2);   // planes
    put_le(out, 32, 2);  // bits per pixel
    put_le(out, static_cast<std::uint32_t>(r->png.size()), 4);
    put_le(out, offset, 4);
    // Each image follows the one before it, so the offsets match the order in which the PNGs are
    // appended below.
    offset += static_cast<std::uint32_t>(r->png.size());
  }
  for (const Rendering* r : renderings) out.insert(out.end(), r->png.begin(), r->png.end());
  return out;
}

void write(const fs::path& path, const Bytes& bytes) {
  if (!zelvo::tools::write_whole_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    fail("cannot write " + path.string());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s MARK.svg ICONS_FOLDER WINDOW_ICON.cpp\n", argv[0]);
    return 2;
  }
  // Each size is rendered from the SVG itself, not scaled from another rendering.
  const Rendering r32 = render(argv[1], 32), r128 = render(argv[1], 128), r256 = render(argv[1], 256);
  fs::path folder = argv[2];
  std::error_code ec;
  // An existing folder is not an error; only a failure to create it sets ec.
  fs::create_directories(folder, ec);
  if (ec) fail("cannot make " + folder.string());
  write(folder / "32x32.png", r32.png);
  write(folder / "128x128.png", r128.png);
  // The 256-pixel rendering serves as the double-density version of the 128-pixel icon.
  write(folder / "128x128@2x.png", r256.png);
  write(folder / "icon.icns", icns(r128, r256));
  write(folder / "icon.ico", ico({&r32, &r128, &r256}));

  std::string src =
      "// Generated at build time from the product mark: the window's default icon, 32 by 32 RGBA.\n"
      "#include \"shell/context.hpp\"\n\nnamespace zelvo {\nnamespace {\n\n" +
      zelvo::tools::c_array("pixels", rgba_rows(r32.pixbuf)) +
      "\n}  // namespace\n\nstd::span<const std::uint8_t> window_icon_pixels() { return pixels; }\n\n"
      "}  // namespace zelvo\n";
  if (!zelvo::tools::write_whole_file(argv[3], src)) fail(std::string("cannot write ") + argv[3]);
  // The pixbufs are released only on success; the exit taken by fail skips this step.
  for (const Rendering* r : {&r32, &r128, &r256}) g_object_unref(r->pixbuf);
  return 0;
}
