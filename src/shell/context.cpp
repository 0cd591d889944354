#include "shell/context.hpp"

#include "shell/access.hpp"

namespace zelvo {

AppContext build_context(std::span<const PageFile> page_files) {
  WindowConfig window;
  window.title = "Zelvo";
  window.width = 1280;
  window.height = 820;
  window.min_width = 900;
  window.min_height = 600;
  window.background[0] = 0x16;
  window.background[1] = 0x17;
  window.background[2] = 0x19;
  window.start_page = "index.html";
  window.icon = window_icon_pixels();
  return AppContext{"Zelvo", ZELVO_VERSION, "com.halvery.corvel", std::move(window), PageTable(page_files), access_list()};
}

}  // namespace zelvo
