#include "shell/context.hpp"

#include "shell/access.hpp"

namespace zelvo {
namespace {

#ifdef ZELVO_DEV_SERVER
// Where `npm run dev` in ui/ serves the page (ui/vite.config.ts). Only a development build names
// it: the product never contacts it.
constexpr std::string_view kDevServerOrigin = "http://127.0.0.1:1420";
#endif

}  // namespace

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
  window.icon = window_icon_pixels();
#ifdef ZELVO_DEV_SERVER
  std::string origin(kDevServerOrigin);
  window.start_page = "";
#else
  std::string origin(kEmbeddedPageOrigin);
  window.start_page = "index.html";
#endif
  return AppContext{
      .product_name = "Zelvo",
      .version = ZELVO_VERSION,
      .identifier = "com.halvery.corvel",
      .page_origin = std::move(origin),
      .window = std::move(window),
      .pages = PageTable(page_files),
      .access_list = access_list(),
  };
}

}  // namespace zelvo
