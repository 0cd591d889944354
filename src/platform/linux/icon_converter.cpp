#include "platform/icon_converter.hpp"

#include <unistd.h>

#include "platform/paths.hpp"

namespace zelvo {

std::string icon_converter_program() {
  static const std::string program = [] {
    // Beside the running executable; otherwise looked up on PATH.
    if (auto self = read_link("/proc/self/exe")) {
      const std::size_t slash = self->rfind('/');
      if (slash != std::string::npos) {
        std::string beside = join_path(self->substr(0, slash), "corvel-icon-convert");
        if (::access(beside.c_str(), X_OK) == 0) return beside;
      }
    }
    return std::string("corvel-icon-convert");
  }();
  return program;
}

}  // namespace zelvo
