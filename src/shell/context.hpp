#pragma once
// Everything the shell needs to start the application besides its code: identity, the one window,
// the page files and the access list. Built in, never read from disk.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/page_files.hpp"

namespace zelvo {

inline constexpr int kWindowIconSize = 32;

// The product mark at kWindowIconSize pixels square, RGBA rows from the top, not premultiplied.
// Generated at build time from the page's favicon.
std::span<const std::uint8_t> window_icon_pixels();

struct WindowConfig {
  std::string label = "main";
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  std::uint8_t background[3] = {0, 0, 0};  // red, green, blue; opaque
  std::string start_page;                  // the path after the origin's "/": a key of the page files
  std::span<const std::uint8_t> icon;      // the default icon of every window, see window_icon_pixels()
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  // Where the window's page comes from, and the only origin that the bridge answers and the window
  // shows: the embedded page's, or in a development build the page's development server.
  std::string page_origin;
  WindowConfig window;
  PageTable pages;
  std::span<const std::string_view> access_list;
};

AppContext build_context(std::span<const PageFile> page_files);

}  // namespace zelvo
