#pragma once
// The one window of the shell and what hangs on it: the page's scheme (page_scheme.cpp), the
// command bridge (bridge.cpp), the facilities and dialogs (facilities.cpp), the origin lock
// (origin_lock.cpp), the content filter and the page's first load (load_guard.cpp), and the
// window and web view themselves (shell_window.cpp). Internal to the shell; lives as long as the
// process.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "bridge/call.hpp"
#include "shell/context.hpp"
#include "shell/shell.hpp"

namespace zelvo {

// Asks the desktop to open `url` with its default handler and returns at once. `done` is called
// once on the main loop: with none when the handler was started, otherwise with the page's error
// text. Once `wait` has passed the launch is cancelled, and a second later at the latest `done` has
// been called, whatever the desktop (its session bus) does.
void launch_url(const std::string& url, std::chrono::milliseconds wait,
                std::function<void(std::optional<std::string> failure)> done);
inline constexpr std::chrono::seconds kLaunchWait{10};

class ShellWindow {
 public:
  ShellWindow(const ShellOptions& options, bool opener, bool dialogs, Shell::Handler handler,
              const AppContext& context)
      : options_(options), opener_(opener), dialogs_(dialogs), handler_(std::move(handler)), context_(context) {}

  void start();

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
#ifdef ZELVO_AUTOMATION
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
#endif

  WebKitWebView* make_view(WebKitWebContext* context);
  // Loads the start page once the content filter is in the view.
  void load_page();
  void install_shortcuts();
  void dispatch(Call call);
  void facility(Call call);
  void open_dialog(Call call);
  void message_dialog(Call call);
  void open_url(Call call);
  void start_dragging();
  // A press on the page's outermost pixels resizes the window from that edge; true when it did.
  bool resize_from_edge(GtkWidget* view, const GdkEventButton* press);
  std::optional<std::string> scripted_answer();

  ShellOptions options_;
  bool opener_, dialogs_;
  Shell::Handler handler_;
  const AppContext& context_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // The last press of the first button on the page: a window drag starts from where it began.
  double press_x_ = 0, press_y_ = 0;
  guint32 press_time_ = GDK_CURRENT_TIME;
};

}  // namespace zelvo
