// corvel-icon-convert -s format png -Z MAX IN --out OUT
// Writes IN as a PNG no larger than MAX pixels on either side into OUT (which may exist; it is
// truncated, never replaced, so its mode stays). IN is an ICNS file, whose largest PNG entry of at
// most 1024 pixels a side is taken, else whatever gdk-pixbuf's loaders read. Exit status 0 only
// when OUT was written; otherwise 1, with the reason on standard error.
//
// The input is outside bytes: no picture over 1024 pixels a side is decoded (gdk-pixbuf's PNG
// reader decodes at full size whatever size is asked of it, so a larger picture is refused, not
// scaled), a picture whose shape shows that decoding it would take long is refused unread (a
// progressive JPEG of many scans, an SVG of many filter passes), an SVG is drawn at the size
// asked rather than at its own, and the process bounds its own address space and processor time
// before it reads a byte.
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/fd.hpp"
#include "base/small_file.hpp"
#include "formats/icns.hpp"
#include "formats/picture_cost.hpp"

namespace {

constexpr std::size_t kInputCap = 64 << 20;
// An icon's largest picture is 1024 pixels a side (512 at twice the density): 4 MiB decoded.
constexpr int kSideCap = 1024;
// The libraries, the largest input and the largest picture fit many times over. Set here rather
// than by the parent: posix_spawn has no such attribute, and a limit set on the child's pid after
// the start would race its first allocations.
constexpr rlim_t kAddressSpace = rlim_t{512} << 20;
// A real icon takes tens of milliseconds, the costliest shape the checks let through some 0.4 s;
// the limit counts every thread's time (librsvg filters on several). Past the first limit the
// kernel ends the process (SIGXCPU), past the second for certain.
constexpr rlim_t kProcessorSeconds = 2, kProcessorSecondsHard = 3;

// Only ever lowered.
bool lower_limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0) return false;
  limit.rlim_cur = std::min(limit.rlim_cur, soft);
  limit.rlim_max = std::min(limit.rlim_max, hard);
  limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max);
  return ::setrlimit(resource, &limit) == 0;
}

// The address space, the processor time, and no core file where the time runs out.
bool limit_self() {
  return lower_limit(RLIMIT_AS, kAddressSpace, kAddressSpace) && lower_limit(RLIMIT_CORE, 0, 0) &&
         lower_limit(RLIMIT_CPU, kProcessorSeconds, kProcessorSecondsHard);
}

void complain(const std::string& why) { std::fprintf(stderr, "corvel-icon-convert: %s\n", why.c_str()); }

std::string too_large(int width, int height) {
  return "a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is over " +
         std::to_string(kSideCap) + " a side";
}

struct SizeGuard {
  int fit = 0;  // the side an SVG is drawn to fit
  bool refused = false;
  int width = 0, height = 0;
};

// Every loader asks for the size it may decode at once it knows the picture's own, before it
// allocates; a size of zero is the modules' sign to stop there. An SVG is drawn at the size asked,
// so its filters run over that many pixels only.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* guard = static_cast<SizeGuard*>(data);
  if (width > kSideCap || height > kSideCap) {
    *guard = {guard->fit, true, width, height};
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
  gchar* name = format ? gdk_pixbuf_format_get_name(format) : nullptr;
  const bool svg = name && std::string_view(name) == "svg";
  g_free(name);
  if (svg && (width > guard->fit || height > guard->fit)) {
    const double scale = static_cast<double>(guard->fit) / std::max(width, height);
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * scale + 0.5)),
                               std::max(1, static_cast<int>(height * scale + 0.5)));
  }
}

// `type` null: whatever format the bytes are in. An SVG is drawn to fit `fit` pixels a side.
GdkPixbuf* load(std::string_view bytes, const char* type, int fit) {
  GError* error = nullptr;
  GdkPixbufLoader* loader = type ? gdk_pixbuf_loader_new_with_type(type, &error) : gdk_pixbuf_loader_new();
  if (!loader) {
    complain(error ? error->message : "no loader");
    g_clear_error(&error);
    return nullptr;
  }
  SizeGuard guard;
  guard.fit = fit;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &guard);
  const bool written =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
  // A loader is always closed; after a failed write only to end it.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf) g_object_ref(pixbuf);
  g_object_unref(loader);
  if (guard.refused) {
    complain(too_large(guard.width, guard.height));
    if (pixbuf) g_object_unref(pixbuf);
    pixbuf = nullptr;
  } else if (!pixbuf) {
    complain(std::string("cannot decode the picture: ") + (error ? error->message : "unknown format"));
  }
  g_clear_error(&error);
  return pixbuf;
}

GdkPixbuf* decode(const std::string& bytes, int fit) {
  if (auto entries = zelvo::read_icns(bytes)) {
    if (auto png = zelvo::largest_png(zelvo::pngs_within(*entries, kSideCap))) {
      if (GdkPixbuf* pixbuf = load(*png, "png", fit)) return pixbuf;
    }
    // gdk-pixbuf's own ICNS reader decodes a PNG entry at full size before it tells the size, so
    // it only gets a file whose every PNG entry fits (the old raw forms have fixed small sizes).
    const bool every_png_fits = std::ranges::all_of(*entries, [](const zelvo::IcnsEntry& e) {
      return !e.data.starts_with(zelvo::kPngSignature) || zelvo::png_within(e.data, kSideCap);
    });
    if (!every_png_fits) {
      complain("no PNG picture of at most " + std::to_string(kSideCap) + " pixels a side");
      return nullptr;
    }
  }
  if (auto why = zelvo::costly_picture(bytes, static_cast<std::uint32_t>(std::min(fit, kSideCap)))) {
    complain("too costly to decode: " + *why);
    return nullptr;
  }
  return load(bytes, nullptr, fit);
}

}  // namespace

int main(int argc, char** argv) {
  // librsvg filters on a pool of one thread per processor, each with memory of its own: with many
  // processors the address-space limit leaves too little to start them, and it aborts. The
  // converters already run side by side, one per processor.
  ::setenv("RAYON_NUM_THREADS", "1", 1);
  if (!limit_self()) {
    complain("cannot limit its own address space and processor time");
    return 1;
  }
  if (argc != 9 || std::string_view(argv[1]) != "-s" || std::string_view(argv[2]) != "format" ||
      std::string_view(argv[3]) != "png" || std::string_view(argv[4]) != "-Z" ||
      std::string_view(argv[7]) != "--out") {
    std::fprintf(stderr, "usage: corvel-icon-convert -s format png -Z MAX IN --out OUT\n");
    return 2;
  }
  const int max = std::atoi(argv[5]);
  if (max < 1 || max > 4096) return 2;
  auto bytes = zelvo::read_small_file(argv[6], kInputCap);
  if (!bytes) {
    complain(std::string(argv[6]) + ": not a readable regular file of at most 64 MiB");
    return 1;
  }
  GdkPixbuf* pixbuf = decode(*bytes, max);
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
