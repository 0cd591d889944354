#include "plugin.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>

namespace zelvo::widget_host {

Loaded load_plugin(const std::string& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return {nullptr, std::string("cannot load the widget plug-in: ") + ::dlerror()};
  auto entry = reinterpret_cast<ZelvoWidgetEntry>(::dlsym(handle, ZELVO_WIDGET_ENTRY_SYMBOL));
  if (!entry) {
    ::dlclose(handle);
    return {nullptr, path + " is not a widget plug-in: it has no " ZELVO_WIDGET_ENTRY_SYMBOL};
  }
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

Size family_size(ZelvoFamily family) { return family == ZELVO_FAMILY_SMALL ? Size{170, 170} : Size{364, 170}; }

const char* family_name(ZelvoFamily family) { return family == ZELVO_FAMILY_SMALL ? "small" : "medium"; }

double Clock::now() {
  if (file_.empty()) return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::ifstream in(file_);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  double v = 0;
  // from_chars: the locale that GTK sets must not change how the number is read.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (!text.empty() && ec == std::errc{} && end == text.data() + text.size()) last_ = v;
  return last_;
}

std::optional<std::string> render_png(const ZelvoWidget& widget, const ZelvoEntry& entry, ZelvoFamily family, double scale,
                                      const std::string& path) {
  const Size size = family_size(family);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(size.width * scale),
                                                        static_cast<int>(size.height * scale));
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  widget.draw(&entry, family, cr, size.width, size.height);
  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) return path + ": " + cairo_status_to_string(status);
  return std::nullopt;
}

}  // namespace zelvo::widget_host
