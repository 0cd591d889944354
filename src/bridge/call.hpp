#pragma once
// One command call from the page and its exactly-once answer.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.hpp"

namespace zelvo {

// What the page receives: a value that fulfils its promise, or an error text that rejects it.
struct Answer {
  bool ok = false;
  Json value;         // when ok
  std::string error;  // when not ok
  // When ok and not empty: the value already written as JSON text, sent as it is instead of
  // `value`. Large answers (a scan's tree) are written once, straight from their records.
  std::string value_text;

  static Answer fulfil(Json v) { return {true, std::move(v), {}, {}}; }
  static Answer fulfil_text(std::string json) { return {true, nullptr, {}, std::move(json)}; }
  static Answer reject(std::string text) { return {false, nullptr, std::move(text), {}}; }

  // The fulfilled value, read back from value_text when it was given as text.
  Json json() const { return value_text.empty() ? value : Json::parse(value_text); }
};

// The text a caught failure is reported with: `prefix` and what the exception says, or "unknown
// failure" when what was thrown is no std::exception.
std::string failure_text(std::string_view prefix, std::exception_ptr failure);

// The bridge's wire form: {"ok":true,"value":…} or {"ok":false,"error":"…"}.
std::string envelope_text(const Answer& answer);

// Move-only; answering twice is impossible and a reply dropped unanswered rejects by itself, so
// every call gets exactly one answer whatever path its task takes. The sink may be called from
// any thread: the shell hops to its main loop.
class Reply {
 public:
  using Sink = std::function<void(Answer)>;

  Reply(std::string command, Sink sink);
  Reply(Reply&& other) noexcept;
  Reply& operator=(Reply&&) noexcept;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

  void answer(Answer a);
  void fulfil(Json value) { answer(Answer::fulfil(std::move(value))); }
  void reject(std::string text) { answer(Answer::reject(std::move(text))); }
  bool pending() const { return static_cast<bool>(sink_); }

 private:
  void drop() noexcept;
  std::string command_;
  Sink sink_;
};

// The argument payload: a JSON value (normally an object) or raw bytes.
using Payload = std::variant<Json, std::vector<std::uint8_t>>;

struct Call {
  std::string name;
  Payload args;
  Reply reply;
};

// The shell's text for a name that no handler knows.
std::string not_found_text(std::string_view name);

}  // namespace zelvo
