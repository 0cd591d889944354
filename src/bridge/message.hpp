#pragma once
// A message from the page as the bridge receives it: JSON text {"cmd": name, "args": value}.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

namespace zelvo {

// Arrays and objects inside one another, the message itself counted. The page's deepest call has
// four levels (a custom button choice); copying a value or writing it back as text recurses once
// per level, so everything past the parse stays far from the end of a thread's stack.
inline constexpr std::size_t kMessageNestingLimit = 64;

struct PageMessage {
  std::string name;
  Json args = Json::object();  // what the page sent under "args", as sent
};

// The message, or the text its call is rejected with.
Result<PageMessage> read_page_message(std::string_view text);

// Whether no array or object in `text` lies more than `limit` levels deep. One pass over the
// bytes, stopping at the first level past the limit; brackets inside strings do not count. For
// text that is not JSON the answer still bounds how deep a parser can get before it gives up.
bool json_nesting_within(std::string_view text, std::size_t limit);

}  // namespace zelvo
