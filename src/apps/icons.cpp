#include "apps/icons.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <tbb/parallel_for.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "apps/bundle_meta.hpp"
#include "apps/places.hpp"
#include "base/base64.hpp"
#include "base/child_process.hpp"
#include "base/fd.hpp"
#include "base/paths.hpp"
#include "base/small_file.hpp"
#include "formats/icns.hpp"
#include "platform/listing.hpp"

namespace zelvo {
namespace {

constexpr std::size_t kPngCap = 16 << 20;

bool regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool has_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0;
}

}  // namespace

std::optional<std::string> icon_file(const std::string& bundle) {
  const std::string resources = join_path(bundle, "Contents/Resources");
  // A name with "/" or ".." would reach outside the resources; one with NUL would be cut short.
  if (auto name = read_meta(bundle).icon; name && plain_component(*name)) {
    const std::string path = join_path(resources, has_extension(*name) ? *name : *name + ".icns");
    if (regular_file(path)) return path;
  }
  for (const char* fixed : {"AppIcon.icns", "app.icns", "icon.icns", "Icon.icns"}) {
    const std::string path = join_path(resources, fixed);
    if (regular_file(path)) return path;
  }
  for (const auto& name : entry_names(resources)) {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && name.substr(dot + 1) == "icns") return join_path(resources, name);
  }
  return std::nullopt;
}

std::string icon_temp_path(const void* token) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp && *tmp ? tmp : "/tmp";
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const long long ns = since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  char name[96];
  std::snprintf(name, sizeof name, "corvel-icon-%lld-0x%llx.png", ns,
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(token)));
  return join_path(folder, name);
}

std::vector<std::string> conversion_args(const std::string& program, const std::string& icon, const std::string& out) {
  return {program, "-s", "format", "png", "-Z", "128", icon, "--out", out};
}

std::optional<std::string> render_icon(const std::string& bundle, const std::string& program) {
  const std::optional<std::string> icon = icon_file(bundle);
  if (!icon) return std::nullopt;
  const std::string out = icon_temp_path(&icon);
  {
    // Made here, exclusively, so no other user's file or link can stand in its place.
    const UniqueFd created(::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!created) return std::nullopt;
  }
  RunOptions options;
  options.timeout = kConverterTimeout;
  auto run = run_program(conversion_args(program, *icon, out), options);
  std::optional<std::string> png;
  if (run && run->succeeded()) png = read_small_file(out, kPngCap);
  ::unlink(out.c_str());
  if (!png || !png->starts_with(kPngSignature)) return std::nullopt;
  return "data:image/png;base64," + base64(*png);
}

std::vector<std::string> uncached(const IconCache& cache, const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) {
    if (!cache.entries.contains(p)) out.push_back(p);
  }
  return out;
}

std::vector<std::optional<std::string>> render_icons(const std::vector<std::string>& bundles, const std::string& program) {
  std::vector<std::optional<std::string>> results(bundles.size());
  tbb::parallel_for(std::size_t{0}, bundles.size(), [&](std::size_t i) { results[i] = render_icon(bundles[i], program); });
  return results;
}

Json store_and_answer(IconCache& cache, const std::vector<std::string>& collected,
                      std::vector<std::optional<std::string>> results, const std::vector<std::string>& paths) {
  for (std::size_t i = 0; i < collected.size(); ++i) cache.entries[collected[i]] = std::move(results[i]);
  Json answer = Json::object();
  for (const auto& p : paths) {
    auto it = cache.entries.find(p);
    if (it != cache.entries.end() && it->second) answer[p] = *it->second;
  }
  return answer;
}

}  // namespace zelvo
