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

// The longest message read, in bytes of its UTF-8 text. The largest the page sends is a Trash
// list of every ticked item: the storage view ticks at most the 500 entries a folder shows, and a
// path the system can open has at most 4,095 bytes, which JSON writes in at most 6 bytes each
// (a control character as \u00XX): 500 x (6 x 4,095 + 3) bytes, about 12.3 MB. The developer
// view's list has no cap of its own; this holds about 100,000 of its folders at 160 bytes a path.
// A message past it is refused before it is parsed or copied whole, since parsing costs many times
// its size in memory and holds the main loop for seconds.
inline constexpr std::size_t kMessageByteLimit = 16 << 20;

// The most values a message may hold, counted as its arrays, objects and commas. Within the length
// bound a message of tiny values ("[[],[],...]") still costs the parser seconds and hundreds of
// megabytes; the largest real one, the developer view's list, holds a value a folder, and this
// leaves room for more than the 100,000 folders the length bound admits.
inline constexpr std::size_t kMessageItemLimit = 1 << 17;

struct PageMessage {
  std::string name;
  Json args = Json::object();  // what the page sent under "args", as sent
};

// The text a message past kMessageByteLimit is refused with.
std::string message_too_long_text();

// Whether `text` holds at most `limit` arrays, objects and commas outside its strings: one pass,
// stopping at the first past the limit.
bool json_items_within(std::string_view text, std::size_t limit);

// The message, or the text its call is rejected with. The length is checked first, then the
// nesting and the number of values, and only then is anything parsed.
Result<PageMessage> read_page_message(std::string_view text);

// Whether no array or object in `text` lies more than `limit` levels deep. One pass over the
// bytes, stopping at the first level past the limit; brackets inside strings do not count. For
// text that is not JSON the answer still bounds how deep a parser can get before it gives up.
bool json_nesting_within(std::string_view text, std::size_t limit);

}  // namespace zelvo
