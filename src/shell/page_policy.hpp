#pragma once
// What the page may load: its own origin and nothing else. Two guards that each hold alone: the
// content-security policy the engine enforces inside the page, and the rule list the shell's
// content filter applies to every load the view makes.
#include <string>
#include <string_view>

namespace zelvo {

// Sent with every response of the page's scheme, and written in the entry document as well (the
// development server sends no header of ours). The application icons arrive as data: images;
// React sets inline styles through the CSSOM, which the policy does not govern. Frames, plugins
// and workers are refused outright: the bridge would answer any frame of the page.
inline constexpr std::string_view kPagePolicy =
    "default-src 'self'; img-src 'self' data:; object-src 'none'; frame-src 'none'; child-src 'none'; "
    "worker-src 'none'; base-uri 'none'; form-action 'none'";

// The content filter's rules (WebKit's content-blocker JSON): every load is blocked but those on
// `origin` (exactly what is_on_origin accepts), the WebSocket of an http(s) origin's own host and
// port (the development server's hot reload), and data: URLs, which never leave the process.
std::string load_rules(std::string_view origin);

}  // namespace zelvo
