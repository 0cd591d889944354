/*
 * Provides byte-level path helpers: the final component, link resolution, joining, reading a
 * symbolic link and finding the home folder. canonical_path and read_link wrap realpath and
 * readlink and manage their buffers. home_folder falls back from HOME to the user database.
 */
#include "platform/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/os_error.hpp"

namespace zelvo {

std::optional<std::string_view> final_component(std::string_view path) {
  std::optional<std::string_view> last;
  for_each_component(path, [&](std::string_view piece) { last = piece; });
  if (last && *last == "..") return std::nullopt;
  return last;
}

Result<std::string> canonical_path(const std::string& path) {
  // realpath with a null buffer allocates the result with malloc, so the unique_ptr frees it on
  // every return.
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  if (!resolved) return Error{os_error_text(errno)};
  return std::string(resolved.get());
}

std::string join_path(std::string_view base, std::string_view name) {
  if (base.empty() || (!name.empty() && name.front() == '/')) return std::string(name);
  std::string out;
  out.reserve(base.size() + 1 + name.size());
  out.append(base);
  // No separator is added after a base that already ends in one, so "/" and "x" give "/x", not
  // "//x".
  if (out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::optional<std::string> read_link(const std::string& path) {
  std::vector<char> buf(256);
  for (;;) {
    // readlink neither adds a NUL nor reports truncation, so a result that fills the buffer may be
    // cut short; the buffer doubles and the read is retried.
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::optional<std::string> home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may return -1 when it gives no hint, so 16384 bytes are used instead.
  std::vector<char> buf(hint > 0 ? static_cast<size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // ERANGE means the buffer was too small, so it doubles until the entry fits.
  while (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == ERANGE) {
    buf.resize(buf.size() * 2);
  }
  // An unknown user or an empty home directory in the entry gives none.
  if (found && found->pw_dir && *found->pw_dir) return std::string(found->pw_dir);
  return std::nullopt;
}

}  // namespace zelvo
