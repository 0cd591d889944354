#pragma once
// The facility commands' arguments, decoded and checked before any window or program is touched.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace zelvo {

// "plugin:dialog|open": the page always asks for one folder.
struct OpenDialogRequest {
  bool directory = false;
  bool multiple = false;
};

enum class MessageKind { info, warning, error };

struct MessageButton {
  std::string shown;   // the button's text, drawn as plain text
  std::string answer;  // what the page receives when it is pressed
};

// The most a message box lays out, whoever asks: GTK lays a box out on the main thread, and a text
// of a million characters holds the window for seconds. A message has room for a few names and
// the longest path, a title for the longest shown name, a button for a few words. Only what is
// drawn is cut: a button still answers its label as the page gave it.
inline constexpr std::size_t kMessageChars = 8192;
inline constexpr std::size_t kTitleChars = 512;
inline constexpr std::size_t kButtonChars = 64;

// "plugin:dialog|message", its texts cut to the bounds above.
struct MessageRequest {
  std::string message;
  std::optional<std::string> title;
  MessageKind kind = MessageKind::info;
  std::vector<MessageButton> buttons;
  std::string cancel_answer;  // answered when the box is closed without a button
};

// "plugin:opener|open_url", after the scope check.
struct OpenUrlRequest {
  std::string url;
};

// Each takes the arguments whole and never copies or writes back a value of them, which would
// recurse as deep as the page nested it.
Result<OpenDialogRequest> open_dialog_request(const std::string& command, Json args);
Result<MessageRequest> message_request(const std::string& command, Json args);
Result<OpenUrlRequest> open_url_request(const std::string& command, Json args);

}  // namespace zelvo
