#pragma once
// What the page may load: its own origin and nothing else.
#include <string_view>

namespace zelvo {

// Sent with every response of the page's scheme, and written in the entry document as well (the
// development server sends no header of ours). The application icons arrive as data: images;
// React sets inline styles through the CSSOM, which the policy does not govern. Frames, plugins
// and workers are refused outright: the bridge would answer any frame of the page.
inline constexpr std::string_view kPagePolicy =
    "default-src 'self'; img-src 'self' data:; object-src 'none'; frame-src 'none'; child-src 'none'; "
    "worker-src 'none'; base-uri 'none'; form-action 'none'";

}  // namespace zelvo
