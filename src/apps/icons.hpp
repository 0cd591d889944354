#pragma once
// Application icons as PNG data URLs, converted once per bundle and run, through a short-lived
// file in the temporary folder.
#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/json.hpp"

namespace zelvo {

// Bundle path as the page sent it -> data URL, or none when no icon could be made. Never emptied.
struct IconCache {
  std::unordered_map<std::string, std::optional<std::string>> entries;
};

inline constexpr std::chrono::seconds kConverterTimeout{20};
// How long after a call's start its conversions of pictures whose cost their size does not bound
// (SVG, JPEG and any other kind but PNG and ICNS) may still run. Those run after the others, so
// that however many there are, the answer comes by then with every icon of the other kinds.
inline constexpr std::chrono::seconds kIconCallBudget{8};

// What one conversion gave: an icon or none, to be remembered; or, when `settled` is false,
// nothing yet: it was not started, or was ended, for want of the call's time, and a later call
// tries again.
struct RenderedIcon {
  std::optional<std::string> icon;
  bool settled = true;
};

// The icon file a bundle's picture comes from: the one its Info.plist names (one plain name inside
// Contents/Resources, "icns" added when it has no extension), else a fixed name, else any *.icns.
std::optional<std::string> icon_file(const std::string& bundle);

// "<temporary folder>/corvel-icon-<nanoseconds since 1970>-0x<token in hex>.png".
std::string icon_temp_path(const void* token);

// The converter's arguments, the system image tool's: scale to at most 128 pixels, write PNG.
std::vector<std::string> conversion_args(const std::string& program, const std::string& icon, const std::string& out);

// A data URL of the bundle's icon; none on any failure. The temporary file is made exclusively,
// readable by this user only, and is gone when this returns.
std::optional<std::string> render_icon(const std::string& bundle, const std::string& program);

// The paths without a cache entry, in request order, repeats kept.
std::vector<std::string> uncached(const IconCache& cache, const std::vector<std::string>& paths);
// Every collected path's result, in collected order, converted in parallel: first every icon in
// a PNG or ICNS file, then the rest within `budget` of the start. No lock may be held.
std::vector<RenderedIcon> render_icons(const std::vector<std::string>& bundles, const std::string& program,
                                       std::chrono::milliseconds budget = kIconCallBudget);
// Stores the settled results and answers every requested path that the cache now holds an icon for.
Json store_and_answer(IconCache& cache, const std::vector<std::string>& collected, std::vector<RenderedIcon> results,
                      const std::vector<std::string>& paths);

}  // namespace zelvo
