#include "shell/facility_requests.hpp"

#include "app/args.hpp"
#include "shell/access.hpp"

namespace zelvo {
namespace {

Error invalid(const std::string& command, std::string_view key, const std::string& description) {
  return Error{"invalid args `" + std::string(key) + "` for command `" + command + "`: " + description};
}

const Json* present(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string type_error(const Json& v, std::string_view expected) {
  return "invalid type: " + describe_json(v) + ", expected " + std::string(expected);
}

std::optional<std::vector<std::string>> strings_of(const Json& v, std::size_t n) {
  if (!v.is_array() || v.size() != n) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& e : v) {
    if (!e.is_string()) return std::nullopt;
    out.push_back(e.get<std::string>());
  }
  return out;
}

Result<std::vector<MessageButton>> buttons_of(const std::string& command, const Json* v) {
  using Buttons = std::vector<MessageButton>;
  if (!v) return Buttons{{"OK", "Ok"}};
  if (v->is_string()) {
    const auto& name = v->get_ref<const std::string&>();
    if (name == "Ok") return Buttons{{"OK", "Ok"}};
    if (name == "OkCancel") return Buttons{{"OK", "Ok"}, {"Cancel", "Cancel"}};
    if (name == "YesNo") return Buttons{{"Yes", "Yes"}, {"No", "No"}};
    if (name == "YesNoCancel") return Buttons{{"Yes", "Yes"}, {"No", "No"}, {"Cancel", "Cancel"}};
    return invalid(command, "buttons",
                   "unknown variant `" + name + "`, expected one of `Ok`, `OkCancel`, `YesNo`, `YesNoCancel`, "
                   "`OkCustom`, `OkCancelCustom`, `YesNoCancelCustom`");
  }
  if (v->is_object() && v->size() == 1) {
    const std::string& variant = v->begin().key();
    const Json& labels = v->begin().value();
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
  return invalid(command, "buttons", type_error(*v, "a button choice"));
}

}  // namespace

Result<OpenDialogRequest> open_dialog_request(const std::string& command, const Json& args) {
  OpenDialogRequest r;
  const Json* options = present(args, "options");
  if (!options) return r;
  if (!options->is_object()) return invalid(command, "options", type_error(*options, "struct OpenDialogOptions"));
  for (auto [key, field] : {std::pair{"directory", &r.directory}, std::pair{"multiple", &r.multiple}}) {
    const Json* v = present(*options, key);
    if (!v) continue;
    if (!v->is_boolean()) return invalid(command, "options", type_error(*v, "a boolean"));
    *field = v->get<bool>();
  }
  return r;
}

Result<MessageRequest> message_request(const std::string& command, const Json& args) {
  MessageRequest r;
  try {
    Args decoded(command, args);
    r.message = decoded.text("message");
    if (present(args, "title")) r.title = decoded.text("title");
    if (present(args, "kind")) {
      std::string kind = decoded.text("kind");
      if (kind == "info") {
        r.kind = MessageKind::info;
      } else if (kind == "warning") {
        r.kind = MessageKind::warning;
      } else if (kind == "error") {
        r.kind = MessageKind::error;
      } else {
        return invalid(command, "kind", "unknown variant `" + kind + "`, expected one of `info`, `warning`, `error`");
      }
    }
  } catch (const ArgError& e) {
    return Error{e.what()};
  }
  auto buttons = buttons_of(command, present(args, "buttons"));
  if (!buttons) return Error{buttons.error()};
  r.buttons = std::move(*buttons);
  // Closing the box counts as the last button (Cancel, No, or the custom cancel label).
  r.cancel_answer = r.buttons.back().answer;
  return r;
}

Result<OpenUrlRequest> open_url_request(const std::string& command, const Json& args) {
  OpenUrlRequest r;
  try {
    r.url = Args(command, args).text("url");
  } catch (const ArgError& e) {
    return Error{e.what()};
  }
  // Naming the program would let the page choose what runs; only the system's default handler.
  if (const Json* with = present(args, "with")) {
    std::string program = with->is_string() ? with->get<std::string>() : json_text(*with);
    return Error{"Not allowed to open url " + r.url + " with " + program};
  }
  if (!in_opener_scope(r.url)) return Error{"Not allowed to open url " + r.url};
  return r;
}

}  // namespace zelvo
