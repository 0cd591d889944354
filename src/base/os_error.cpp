#include "base/os_error.hpp"

#include <locale.h>
#include <string.h>

namespace zelvo {

std::string os_error_text(int errnum) {
  // The C locale keeps the text the same whatever locale the toolkit set.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  const char* description = c_locale ? strerror_l(errnum, c_locale) : strerror(errnum);
  return std::string(description) + " (os error " + std::to_string(errnum) + ")";
}

}  // namespace zelvo
