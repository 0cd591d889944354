// corvel-icon-convert -s format png -Z MAX IN --out OUT
// Writes IN as a PNG no larger than MAX pixels on either side into OUT (which may exist; it is
// truncated, never replaced, so its mode stays). IN is an ICNS file, whose largest PNG entry is
// taken, else whatever gdk-pixbuf's loaders read. Exit status 0 only when OUT was written.
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/fd.hpp"
#include "platform/icns.hpp"
#include "platform/plist.hpp"

namespace {

constexpr std::size_t kInputCap = 64 << 20;

GdkPixbuf* decode(const std::string& bytes, const char* path) {
  if (auto entries = zelvo::read_icns(bytes)) {
    if (auto png = zelvo::largest_png(*entries)) {
      GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
      if (!loader) return nullptr;
      GdkPixbuf* pixbuf = nullptr;
      if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr) &&
          gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf) g_object_ref(pixbuf);
      } else {
        gdk_pixbuf_loader_close(loader, nullptr);
      }
      g_object_unref(loader);
      if (pixbuf) return pixbuf;
    }
  }
  return gdk_pixbuf_new_from_file(path, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 9 || std::string_view(argv[1]) != "-s" || std::string_view(argv[2]) != "format" ||
      std::string_view(argv[3]) != "png" || std::string_view(argv[4]) != "-Z" ||
      std::string_view(argv[7]) != "--out") {
    std::fprintf(stderr, "usage: corvel-icon-convert -s format png -Z MAX IN --out OUT\n");
    return 2;
  }
  const int max = std::atoi(argv[5]);
  if (max < 1 || max > 4096) return 2;
  auto bytes = zelvo::read_small_file(argv[6], kInputCap);
  if (!bytes) return 1;
  GdkPixbuf* pixbuf = decode(*bytes, argv[6]);
  if (!pixbuf) return 1;
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  if (w > max || h > max) {
    const double scale = static_cast<double>(max) / (w > h ? w : h);
    const int sw = w > h ? max : std::max(1, static_cast<int>(w * scale + 0.5));
    const int sh = w > h ? std::max(1, static_cast<int>(h * scale + 0.5)) : max;
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, sw, sh, GDK_INTERP_BILINEAR);
    g_object_unref(pixbuf);
    if (!scaled) return 1;
    pixbuf = scaled;
  }
  gchar* png = nullptr;
  gsize size = 0;
  const bool encoded = gdk_pixbuf_save_to_buffer(pixbuf, &png, &size, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  if (!encoded) return 1;
  zelvo::UniqueFd out(::open(argv[8], O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  bool written = static_cast<bool>(out);
  for (gsize done = 0; written && done < size;) {
    const ssize_t n = ::write(out.get(), png + done, size - done);
    if (n <= 0) {
      written = false;
    } else {
      done += static_cast<gsize>(n);
    }
  }
  g_free(png);
  return written ? 0 : 1;
}
