// The command bridge: the page's messages, checked for their origin and routed to the shell's own
// facilities or to the command handler; every message gets exactly one reply.
#include <memory>

#include "bridge/call.hpp"
#include "bridge/message.hpp"
#include "shell/access.hpp"
#include "shell/main_loop.hpp"
#include "shell/shell_window.hpp"

namespace zelvo {
namespace {

// The length of a string value in UTF-16 units, read without copying the string. Each unit takes
// at least one byte in UTF-8, so a string of more units than the bound allows bytes is too long
// before its UTF-8 copy is ever made.
double string_units(JSCValue* value) {
  JSCValue* length = jsc_value_object_get_property(value, "length");
  const double units = length && jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
  if (length) g_object_unref(length);
  return units;
}

}  // namespace

gboolean ShellWindow::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                 gpointer self) {
  auto* owner = static_cast<ShellWindow*>(self);
  // Released on the main loop whichever thread lets go of it last.
  std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply), [](WebKitScriptMessageReply* r) {
    on_main_loop([r] { webkit_script_message_reply_unref(r); });
  });
  // The answer is made in the message's own script context, also released on the main loop.
  std::shared_ptr<JSCContext> js(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), [](JSCContext* c) {
    on_main_loop([c] { g_object_unref(c); });
  });
  auto sink = [held, js](Answer answer) {
    std::string text = envelope_text(answer);
    on_main_loop([held, js, text] {
      JSCValue* v = jsc_value_new_string(js.get(), text.c_str());
      webkit_script_message_reply_return_value(held.get(), v);
      g_object_unref(v);
    });
  };

  Result<PageMessage> message = Error{"Malformed command message"};
  if (jsc_value_is_string(value) && string_units(value) > static_cast<double>(kMessageByteLimit)) {
    message = Error{message_too_long_text()};
  } else if (jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    message = read_page_message(raw);
    g_free(raw);
  }
  Reply answer_to(message ? message->name : std::string(), sink);
  if (!message) {
    answer_to.reject(message.error());
    return TRUE;
  }
  // Only the application's own page may call anything.
  const char* at = webkit_web_view_get_uri(owner->view_);
  if (!at || !is_on_origin(owner->context_.page_origin, at)) {
    answer_to.reject(not_allowed_text(message->name));
    return TRUE;
  }
  owner->dispatch(Call{message->name, std::move(message->args), std::move(answer_to)});
  return TRUE;
}

void ShellWindow::dispatch(Call call) {
  if (is_facility_call(call.name)) {
    if (!is_allowed(call.name)) {
      call.reply.reject(not_allowed_text(call.name));
      return;
    }
    facility(std::move(call));
    return;
  }
  if (!handler_ || !handler_(call)) call.reply.reject(not_found_text(call.name));
}

}  // namespace zelvo
