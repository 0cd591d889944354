#include "platform/icon_converter.hpp"

#include <unistd.h>

#include "base/paths.hpp"

namespace zelvo {

std::string icon_converter_program() {
  static const std::string program = [] {
    // Beside the running executable (the build tree), else where the install puts it, the
    // prefix's libexec folder; otherwise looked up on PATH.
    if (auto self = read_link("/proc/self/exe")) {
      const std::size_t slash = self->rfind('/');
      if (slash != std::string::npos) {
        const std::string folder = self->substr(0, slash);
        for (const char* rel : {"corvel-icon-convert", ZELVO_CONVERTER_FROM_PROGRAM}) {
          std::string path = join_path(folder, rel);
          if (::access(path.c_str(), X_OK) == 0) return path;
        }
      }
    }
    return std::string("corvel-icon-convert");
  }();
  return program;
}

}  // namespace zelvo
