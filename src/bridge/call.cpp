/*
 * Turns answers into the bridge's envelope text and makes a Reply answer exactly once. answer()
 * takes the sink out before calling it, moves take the sink from their source, and destroying or
 * move-assigning over a pending reply sends a rejection of its own.
 */
#include "bridge/call.hpp"

namespace zelvo {

std::string envelope_text(const Answer& answer) {
  // Text that is already written is spliced in as it is, with no parse and no rebuild of a large
  // value.
  if (answer.ok && !answer.value_text.empty()) {
    std::string out;
    out.reserve(answer.value_text.size() + 22);
    out.append(R"({"ok":true,"value":)").append(answer.value_text).push_back('}');
    return out;
  }
  // A fulfilment without value_text carries its Json value; a rejection carries only its error
  // text.
  Json envelope;
  envelope["ok"] = answer.ok;
  if (answer.ok) {
    envelope["value"] = answer.value;
  } else {
    envelope["error"] = answer.error;
  }
  return json_text(envelope);
}

std::string failure_text(std::string_view prefix, std::exception_ptr failure) {
  std::string text(prefix);
  try {
    // Rethrowing is the only way to learn the type of what an exception_ptr holds.
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    text += e.what();
  } catch (...) {
    text += "unknown failure";
  }
  return text;
}

Reply::Reply(std::string command, Sink sink) : command_(std::move(command)), sink_(std::move(sink)) {}

// A moved-from std::function is not guaranteed empty; the exchange makes sure it is, so a moved-from
// reply never answers.
Reply::Reply(Reply&& other) noexcept
    : command_(std::move(other.command_)), sink_(std::exchange(other.sink_, nullptr)) {}

Reply& Reply::operator=(Reply&& other) noexcept {
  if (this != &other) {
    // The reply being overwritten rejects while it still holds its own sink, before it takes the
    // other's.
    drop();
    command_ = std::move(other.command_);
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

Reply::~Reply() { drop(); }

void Reply::answer(Answer a) {
  if (!sink_) return;
  // The sink is cleared before the call, so a sink that answers again, or that throws, still
  // leaves this reply answered once.
  auto sink = std::exchange(sink_, nullptr);
  sink(std::move(a));
}

void Reply::drop() noexcept {
  if (!sink_) return;
  try {
    // Building the text or calling the sink can throw, and drop runs from noexcept paths such as
    // the destructor.
    answer(Answer::reject("Command " + command_ + " ended without an answer"));
  } catch (...) {
    sink_ = nullptr;  // nothing more can be done from a destructor
  }
}

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace zelvo
