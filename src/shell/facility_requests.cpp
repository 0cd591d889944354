/*
 * Turns the page's facility arguments into typed requests before anything is shown or launched.
 * Each decoder wraps an Args reader in decode_or_error, so an argument failure thrown by Args
 * comes back as an Error carrying the same text. Message texts are cut to their drawing bounds,
 * and URLs are held to the opener's scope.
 */
#include "shell/facility_requests.hpp"

#include "base/text.hpp"
#include "bridge/args.hpp"
#include "shell/access.hpp"

namespace zelvo {
namespace {

// Args rejects a bad argument by throwing; a facility answers the same text as its error.
template <class T, class F>
Result<T> decode_or_error(F&& decode) {
  try {
    return decode();
  } catch (const ArgError& e) {
    return Error{e.what()};
  }
}

// Exactly n strings or nothing: a wrong length or any non-string element voids the whole value, so
// the caller falls through to the type-mismatch failure.
std::optional<std::vector<std::string>> strings_of(const Json& v, std::size_t n) {
  if (!v.is_array() || v.size() != n) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& e : v) {
    if (!e.is_string()) return std::nullopt;
    out.push_back(e.get<std::string>());
  }
  return out;
}

constexpr std::string_view kKindNames[] = {"info", "warning", "error"};
constexpr MessageKind kKinds[] = {MessageKind::info, MessageKind::warning, MessageKind::error};

constexpr std::string_view kButtonChoices[] = {"Ok",       "OkCancel",       "YesNo",
                                               "YesNoCancel", "OkCustom", "OkCancelCustom",
                                               "YesNoCancelCustom"};

// Without "buttons" there is one OK button. A string names a preset, and an object of exactly one
// key names a custom variant whose labels serve as both shown text and answer. For example,
// {"OkCancelCustom":["Go","Stop"]} gives Go and Stop, each answering its own label.
std::vector<MessageButton> buttons_of(const Args& args) {
  using Buttons = std::vector<MessageButton>;
  if (!args.given("buttons")) return Buttons{{"OK", "Ok"}};
  const Json& v = args.value("buttons");
  if (v.is_string()) {
    const auto& name = v.get_ref<const std::string&>();
    if (name == "Ok") return Buttons{{"OK", "Ok"}};
    if (name == "OkCancel") return Buttons{{"OK", "Ok"}, {"Cancel", "Cancel"}};
    if (name == "YesNo") return Buttons{{"Yes", "Yes"}, {"No", "No"}};
    if (name == "YesNoCancel") return Buttons{{"Yes", "Yes"}, {"No", "No"}, {"Cancel", "Cancel"}};
    args.fail("buttons", unknown_variant(name, kButtonChoices));
  }
  if (v.is_object() && v.size() == 1) {
    const std::string& variant = v.begin().key();
    const Json& labels = v.begin().value();
    std::optional<std::vector<std::string>> texts;
    if (variant == "OkCustom" && labels.is_string()) {
      texts = std::vector<std::string>{labels.get<std::string>()};
    } else if (variant == "OkCancelCustom") {
      texts = strings_of(labels, 2);
    } else if (variant == "YesNoCancelCustom") {
      texts = strings_of(labels, 3);
    }
    if (texts) {
      Buttons out;
      for (auto& t : *texts) out.push_back({t, t});
      return out;
    }
  }
  // Reached for any other type, an object without exactly one key, an unknown variant, or labels
  // of the wrong shape, such as OkCustom given an array.
  args.fail("buttons", type_mismatch(v, "a button choice"));
}

}  // namespace

Result<OpenDialogRequest> open_dialog_request(const std::string& command, Json args) {
  return decode_or_error<OpenDialogRequest>([&] {
    Args a(command, std::move(args));
    OpenDialogRequest r;
    // No options means one file, not a folder, and not several.
    if (!a.given("options")) return r;
    const Json& options = a.value("options");
    if (!options.is_object()) a.fail("options", type_mismatch(options, "struct OpenDialogOptions"));
    // An absent key keeps its false default; a present non-boolean fails the whole request.
    for (auto [key, field] : {std::pair{"directory", &r.directory}, std::pair{"multiple", &r.multiple}}) {
      const Json* v = given_member(options, key);
      if (!v) continue;
      if (!v->is_boolean()) a.fail("options", type_mismatch(*v, "a boolean"));
      *field = v->get<bool>();
    }
    return r;
  });
}

Result<MessageRequest> message_request(const std::string& command, Json args) {
  return decode_or_error<MessageRequest>([&] {
    Args a(command, std::move(args));
    MessageRequest r;
    r.message = readable_text(a.text("message"), kMessageChars);
    if (a.given("title")) r.title = readable_text(a.text("title"), kTitleChars);
    if (a.given("kind")) r.kind = kKinds[a.choice("kind", kKindNames)];
    r.buttons = buttons_of(a);
    for (auto& b : r.buttons) b.shown = readable_text(b.shown, kButtonChars);
    // Closing the box counts as the last button (Cancel, No, or the custom cancel label).
    r.cancel_answer = r.buttons.back().answer;
    return r;
  });
}

Result<OpenUrlRequest> open_url_request(const std::string& command, Json args) {
  return decode_or_error<OpenUrlRequest>([&]() -> Result<OpenUrlRequest> {
    Args a(command, std::move(args));
    OpenUrlRequest r{a.text("url")};
    // Naming the program would let the page choose what runs; only the system's default handler.
    if (a.given("with")) return Error{"Not allowed to open url " + r.url + " with " + a.text("with")};
    // Tested after "with", so naming a program is refused even for a URL that is in scope.
    if (!in_opener_scope(r.url)) return Error{"Not allowed to open url " + r.url};
    return r;
  });
}

}  // namespace zelvo
