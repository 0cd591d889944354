#include "bridge/message.hpp"

namespace zelvo {

namespace {

// Calls `f` with each character of `text` that lies outside its strings, until `f` answers false.
template <class F>
bool each_outside_strings(std::string_view text, F&& f) {
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (!f(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool json_nesting_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  return each_outside_strings(text, [&](char c) {
    if (c == '[' || c == '{') return ++depth <= limit;
    if ((c == ']' || c == '}') && depth > 0) --depth;
    return true;
  });
}

bool json_items_within(std::string_view text, std::size_t limit) {
  std::size_t items = 0;
  return each_outside_strings(text, [&](char c) { return !(c == '[' || c == '{' || c == ',') || ++items <= limit; });
}

std::string message_too_long_text() {
  return "Command message longer than " + std::to_string(kMessageByteLimit >> 20) + " MiB";
}

Result<PageMessage> read_page_message(std::string_view text) {
  if (text.size() > kMessageByteLimit) return Error{message_too_long_text()};
  // Before parsing, so no deeper value ever exists: whatever reads the arguments may copy them or
  // write them back as text.
  if (!json_nesting_within(text, kMessageNestingLimit)) {
    return Error{"Command message nested more than " + std::to_string(kMessageNestingLimit) + " levels deep"};
  }
  if (!json_items_within(text, kMessageItemLimit)) {
    return Error{"Command message holds more than " + std::to_string(kMessageItemLimit) + " values"};
  }
  Json message = Json::parse(text.begin(), text.end(), nullptr, false);
  auto cmd = message.is_object() ? message.find("cmd") : message.end();
  if (!message.is_object() || cmd == message.end() || !cmd->is_string()) return Error{"Malformed command message"};
  PageMessage out{cmd->get<std::string>()};
  if (auto args = message.find("args"); args != message.end()) out.args = std::move(*args);
  return out;
}

}  // namespace zelvo
