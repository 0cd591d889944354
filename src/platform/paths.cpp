#include "platform/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zelvo {

std::optional<std::string_view> final_component(std::string_view path) {
  std::optional<std::string_view> last;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view piece = path.substr(i, j - i);
    if (!piece.empty() && piece != ".") last = piece;
    i = j + 1;
  }
  if (last && *last == "..") return std::nullopt;
  return last;
}

std::string join_path(std::string_view base, std::string_view name) {
  if (base.empty() || (!name.empty() && name.front() == '/')) return std::string(name);
  std::string out;
  out.reserve(base.size() + 1 + name.size());
  out.append(base);
  if (out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::optional<std::string> home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(hint > 0 ? static_cast<size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == ERANGE) {
    buf.resize(buf.size() * 2);
  }
  if (found && found->pw_dir && *found->pw_dir) return std::string(found->pw_dir);
  return std::nullopt;
}

}  // namespace zelvo
