/*
 * Paths here are byte strings split into components by for_each_component, so comparison,
 * containment and sorting ignore repeated separators and "." pieces and keep ".." as an ordinary
 * piece. Each comparison first checks that both sides agree on being absolute, then compares
 * component lists. The system-facing helpers (realpath, readlink, the user database) grow their
 * buffers until the answer fits, and report failure as none or as the system's error text.
 */
#include "base/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/os_error.hpp"

namespace zelvo {
namespace {

std::vector<std::string_view> components(std::string_view path) { return path_components(path); }

bool has_prefix(std::string_view path, std::string_view root, bool strictly) {
  // "/a" and "a" have the same components, so without this check an absolute path could count as
  // inside a relative root.
  if (path.starts_with('/') != root.starts_with('/')) return false;
  return begins_with_components(path, components(root), strictly);
}

}  // namespace

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> out;
  for_each_component(path, [&](std::string_view piece) { out.push_back(piece); });
  return out;
}

bool begins_with_components(std::string_view path, const std::vector<std::string_view>& prefix, bool strictly) {
  std::size_t i = 0;
  bool same = true;
  // The count keeps going after a mismatch, so i ends as the path's component count: for path
  // "/a/b/c" and prefix {a,b}, i is 3, which passes both modes; for "/a/b", i is 2, which passes
  // only when not strict.
  for_each_component(path, [&](std::string_view piece) {
    // Only the first prefix.size() pieces are compared; a path with fewer pieces leaves i below
    // prefix.size() and fails the count test.
    if (i < prefix.size() && piece != prefix[i]) same = false;
    ++i;
  });
  return same && (strictly ? i > prefix.size() : i >= prefix.size());
}

bool path_less(std::string_view a, std::string_view b) {
  // Absolute paths before relative ones, as a leading root component would sort.
  const bool ra = a.starts_with('/'), rb = b.starts_with('/');
  // When exactly one side is absolute, it sorts first; when both are alike, the components decide.
  if (ra != rb) return ra;
  const auto ca = components(a), cb = components(b);
  return std::lexicographical_compare(ca.begin(), ca.end(), cb.begin(), cb.end());
}

bool same_path(std::string_view a, std::string_view b) {
  return a.starts_with('/') == b.starts_with('/') && components(a) == components(b);
}

bool strictly_inside(std::string_view path, std::string_view root) { return has_prefix(path, root, true); }

bool at_or_inside(std::string_view path, std::string_view root) { return has_prefix(path, root, false); }

bool plain_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::optional<std::string_view> final_component(std::string_view path) {
  std::optional<std::string_view> last;
  for_each_component(path, [&](std::string_view piece) { last = piece; });
  // "/a/.." ends in "..", so it has no final component; "/" and "" give no pieces and leave last
  // empty.
  if (last && *last == "..") return std::nullopt;
  return last;
}

std::optional<std::string> enclosing_folder(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t cut = path.find_last_of('/');
  if (cut == std::string_view::npos || path == "/") return std::nullopt;
  std::string_view up = path.substr(0, cut);
  while (up.size() > 1 && up.back() == '/') up.remove_suffix(1);
  return std::string(up.empty() ? std::string_view("/") : up);
}

std::string xdg_base_folder(const char* value, std::string_view home, std::string_view fallback) {
  // An unset or relative value falls back to `fallback` joined under `home`.
  if (value && value[0] == '/') return value;
  return join_path(home, fallback);
}

Result<std::string> canonical_path(const std::string& path) {
  // With a null buffer, realpath allocates the result itself, so it is released with free.
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  // errno is read straight after the failing call, before anything else can change it.
  if (!resolved) return Error{os_error_text(errno)};
  return std::string(resolved.get());
}

std::string join_path(std::string_view base, std::string_view name) {
  // join_path("/a/", "b") and join_path("/a", "b") both give "/a/b"; an empty base gives `name`
  // unchanged.
  if (base.empty() || (!name.empty() && name.front() == '/')) return std::string(name);
  std::string out;
  out.reserve(base.size() + 1 + name.size());
  out.append(base);
  if (out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::optional<std::string> read_link(const std::string& path) {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    // readlink neither ends its result with a NUL nor reports truncation, so a result that fills
    // the buffer may be cut short and is read again with 512, 1024 and more bytes.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::optional<std::string> home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
  // sysconf gives -1 when there is no fixed limit; 16384 bytes is the starting size then.
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(hint > 0 ? static_cast<size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // ERANGE means the buffer was too small; any other result, including no entry for the user, ends
  // the loop, and then found stays null.
  while (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == ERANGE) {
    buf.resize(buf.size() * 2);
  }
  if (found && found->pw_dir && *found->pw_dir) return std::string(found->pw_dir);
  return std::nullopt;
}

}  // namespace zelvo
