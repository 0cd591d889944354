// The origin lock: the window only ever shows its own page.
#include "shell/access.hpp"
#include "shell/shell_window.hpp"

namespace zelvo {

gboolean ShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
  auto* owner = static_cast<ShellWindow*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // What the view cannot show it would save to disk; the page never asks for that.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string url = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_on_origin(owner->context_.page_origin, url)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Links to the web, mail and telephone that ask for a new window (or are clicked with Ctrl or
  // Shift) go to the system; every other way out of the page is refused.
  bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  guint modifiers = webkit_navigation_action_get_modifiers(action);
  bool ctrl_or_shift = (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
  bool plain_new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION &&
                          webkit_navigation_action_get_mouse_button(action) == 1 &&
                          !(modifiers & (GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK));
  if (owner->opener_ && link && (plain_new_window || ctrl_or_shift) && in_opener_scope(url)) {
    // Bounded like the page's own calls: a silent desktop must not gather launches that never end.
    launch_url(url, kLaunchWait, [](std::optional<std::string>) {});
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace zelvo
