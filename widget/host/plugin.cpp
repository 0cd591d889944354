/*
 * Loads the widget plug-in with dlopen and checks its entry point and interface version, finds the
 * plug-in's default path beside the running executable, supplies the host's clock from the system
 * or from a test file, and renders one entry through the plug-in's draw function into a PNG. A
 * successful load never closes its handle, so the returned ZelvoWidget pointer stays usable for
 * the life of the process. Failures come back as text rather than exceptions: the error string in
 * Loaded, or an optional string from the folder check and the PNG renderer.
 */
#include "plugin.hpp"

#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <fstream>
#include <iterator>

namespace zelvo::widget_host {

Loaded load_plugin(const std::string& path) {
  // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here with dlerror's
  // text rather than on a later call; RTLD_LOCAL keeps the plug-in's symbols out of later lookups.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return {nullptr, std::string("cannot load the widget plug-in: ") + ::dlerror()};
  auto entry = reinterpret_cast<ZelvoWidgetEntry>(::dlsym(handle, ZELVO_WIDGET_ENTRY_SYMBOL));
  if (!entry) {
    ::dlclose(handle);
    return {nullptr, path + " is not a widget plug-in: it has no " ZELVO_WIDGET_ENTRY_SYMBOL};
  }
  // The host's version goes in and the returned table's version is compared as well, so a mismatch
  // is caught from either side; the handle is closed on each failure and left open on success.
  const ZelvoWidget* widget = entry(ZELVO_WIDGET_INTERFACE_VERSION);
  if (!widget || widget->interface_version != ZELVO_WIDGET_INTERFACE_VERSION) {
    ::dlclose(handle);
    return {nullptr, path + " does not speak version " + std::to_string(ZELVO_WIDGET_INTERFACE_VERSION) +
                         " of the widget interface"};
  }
  return {widget, {}};
}

std::string default_plugin_path() {
  char buf[4096];
  // readlink adds no terminator, so the returned length bounds the string; on failure the folder
  // becomes ".". For /usr/bin/host the result is /usr/bin/ZelvoWidgets.so.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string self = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  std::size_t slash = self.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : self.substr(0, slash);
  const std::string beside = folder + "/ZelvoWidgets.so";
#ifdef ZELVO_PLUGIN_FROM_PROGRAM
  // Installed, the plug-in lies in the prefix's lib folder; the build tree keeps it beside.
  if (::access(beside.c_str(), F_OK) != 0) return folder + "/" ZELVO_PLUGIN_FROM_PROGRAM;
#endif
  return beside;
}

// Any family other than small gets the medium size.
Size family_size(ZelvoFamily family) { return family == ZELVO_FAMILY_SMALL ? Size{170, 170} : Size{364, 170}; }

const char* family_name(ZelvoFamily family) { return family == ZELVO_FAMILY_SMALL ? "small" : "medium"; }

// A missing file reads as empty text, which fails the first number and keeps the last good values.
// "12.5 3" sets wall 12.5 and steady 3; "12.5" sets wall and resets steady to -1; "12.5 x" or
// "12.5 3x" changes nothing.
void Clock::read_file() {
  std::ifstream in(file_);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // from_chars: the locale that GTK sets must not change how the numbers are read.
  auto number = [&](std::size_t& at, double& out) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
    if (at == text.size()) return false;
    auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), out);
    if (ec != std::errc{}) return false;
    at = static_cast<std::size_t>(end - text.data());
    // A number must end at a space, a newline or the end, so "3x" is refused even though
    // from_chars read the 3.
    return at == text.size() || text[at] == ' ' || text[at] == '\n';
  };
  std::size_t at = 0;
  double wall = 0, steady = 0;
  if (!number(at, wall)) return;
  const bool has_steady = number(at, steady);
  while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
  if (at != text.size()) return;  // anything else there: not a time
  last_ = wall;
  last_steady_ = has_steady ? steady : -1;
}

double Clock::now() {
  if (file_.empty()) return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  read_file();
  return last_;
}

// A steady value from the file wins; when the file gives none, the boot-time clock is read
// instead, in seconds with the nanoseconds as the fraction.
double Clock::steady() {
  if (!file_.empty()) {
    read_file();
    if (last_steady_ >= 0) return last_steady_;
  }
  timespec t{};
  ::clock_gettime(CLOCK_BOOTTIME, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::optional<std::string> png_folder_problem(const std::string& dir) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder passes.
  if (::stat(dir.c_str(), &st) != 0) {
    if (errno == ENOENT) return dir + ": the folder does not exist";
    return dir + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) return dir + ": not a folder";
  return std::nullopt;
}

namespace {

struct PngFile {
  FILE* file;
  int error = 0;  // the first write's errno
};

cairo_status_t write_piece(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<PngFile*>(closure);
  if (std::fwrite(data, 1, length, out->file) == length) return CAIRO_STATUS_SUCCESS;
  // A failed fwrite may leave errno at 0; EIO then keeps a reason for the error text.
  out->error = errno ? errno : EIO;
  return CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

std::optional<std::string> render_png(const ZelvoWidget& widget, const ZelvoEntry& entry, ZelvoFamily family, double scale,
                                      bool placeholder, const std::string& path) {
  const Size size = family_size(family);
  // The pixel size is points times scale, truncated: small at scale 2 is 340 by 340. cairo_scale
  // lets the plug-in keep drawing in points.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(size.width * scale),
                                                        static_cast<int>(size.height * scale));
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  widget.draw(&entry, family, cr, size.width, size.height, placeholder ? ZELVO_DRAW_PLACEHOLDER : 0);
  // Only the context is released here; the surface keeps the drawing until it is written.
  cairo_destroy(cr);
  // Written through our own file, so a failure says why and not only that a write failed.
  PngFile out{std::fopen(path.c_str(), "wbe")};
  if (!out.file) {
    // errno is saved first because destroying the surface could change it.
    const int error = errno;
    cairo_surface_destroy(surface);
    return path + ": " + std::strerror(error);
  }
  cairo_status_t status = cairo_surface_write_to_png_stream(surface, write_piece, &out);
  cairo_surface_destroy(surface);
  // A close failure counts only when the stream writes succeeded, so the first error is the one
  // reported.
  if (std::fclose(out.file) != 0 && status == CAIRO_STATUS_SUCCESS) {
    status = CAIRO_STATUS_WRITE_ERROR;
    out.error = errno;
  }
  if (status == CAIRO_STATUS_SUCCESS) return std::nullopt;
  return path + ": " + (out.error ? std::strerror(out.error) : cairo_status_to_string(status));
}

}  // namespace zelvo::widget_host
