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
#include "formats/picture_cost.hpp"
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

// The first bytes of a regular file, which tell its kind; empty for anything else. Never waits
// on a pipe or a device named like an icon.
std::string head_of(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  char head[8];
  const ssize_t n = ::pread(fd.get(), head, sizeof head, 0);
  return n > 0 ? std::string(head, static_cast<std::size_t>(n)) : std::string();
}

struct Converted {
  std::optional<std::string> icon;
  bool timed_out = false;
};

// The icon file converted through a temporary file that is gone when this returns.
Converted convert_icon(const std::string& icon, const std::string& program, std::chrono::milliseconds timeout) {
  const std::string out = icon_temp_path(&icon);
  {
    // Made here, exclusively, so no other user's file or link can stand in its place.
    const UniqueFd created(::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!created) return {};
  }
  RunOptions options;
  options.timeout = timeout;
  auto run = run_program(conversion_args(program, icon, out), options);
  std::optional<std::string> png;
  if (run && run->succeeded()) png = read_small_file(out, kPngCap);
  ::unlink(out.c_str());
  Converted c;
  c.timed_out = run && run->timed_out;
  if (png && png->starts_with(kPngSignature)) c.icon = "data:image/png;base64," + base64(*png);
  return c;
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
  return convert_icon(*icon, program, kConverterTimeout).icon;
}

std::vector<std::string> uncached(const IconCache& cache, const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) {
    if (!cache.entries.contains(p)) out.push_back(p);
  }
  return out;
}

std::vector<RenderedIcon> render_icons(const std::vector<std::string>& bundles, const std::string& program,
                                       std::chrono::milliseconds budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  std::vector<RenderedIcon> results(bundles.size());
  std::vector<std::optional<std::string>> files(bundles.size());
  std::vector<char> follows_size(bundles.size());
  tbb::parallel_for(std::size_t{0}, bundles.size(), [&](std::size_t i) {
    files[i] = icon_file(bundles[i]);
    follows_size[i] = files[i] && cost_follows_size(head_of(*files[i]));
  });
  // A picture of any other kind may cost seconds whatever its size, even within the converter's
  // checks and limits: none of them is started before every PNG and ICNS file is done, and none
  // runs past the deadline. One ended there is not remembered as having no icon.
  std::vector<std::size_t> first, then;
  for (std::size_t i = 0; i < bundles.size(); ++i) {
    if (files[i]) (follows_size[i] ? first : then).push_back(i);
  }
  tbb::parallel_for(std::size_t{0}, first.size(), [&](std::size_t k) {
    results[first[k]].icon = convert_icon(*files[first[k]], program, kConverterTimeout).icon;
  });
  tbb::parallel_for(std::size_t{0}, then.size(), [&](std::size_t k) {
    RenderedIcon& r = results[then[k]];
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) {
      r.settled = false;
      return;
    }
    const auto timeout = std::min<std::chrono::milliseconds>(kConverterTimeout, left);
    Converted c = convert_icon(*files[then[k]], program, timeout);
    r.icon = std::move(c.icon);
    r.settled = !c.timed_out || timeout == kConverterTimeout;
  });
  return results;
}

Json store_and_answer(IconCache& cache, const std::vector<std::string>& collected, std::vector<RenderedIcon> results,
                      const std::vector<std::string>& paths) {
  for (std::size_t i = 0; i < collected.size(); ++i) {
    if (results[i].settled) cache.entries[collected[i]] = std::move(results[i].icon);
  }
  Json answer = Json::object();
  for (const auto& p : paths) {
    auto it = cache.entries.find(p);
    if (it != cache.entries.end() && it->second) answer[p] = *it->second;
  }
  return answer;
}

}  // namespace zelvo
