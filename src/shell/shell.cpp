/*
 * Builds and runs the single GTK window that hosts the page's WebKit view. The "zelvo" scheme is
 * answered from the embedded page files on the runtime's workers. Script messages named "zelvo"
 * are parsed as {cmd, args}, checked against the view's origin, and sent either to built-in
 * window, dialog and opener facilities or to the caller's handler; each answer goes back through a
 * shared Reply. A decide-policy handler keeps the view on its page. Shell::run must record
 * main_thread before anything calls on_main_loop, because every reply and every WebKit object is
 * handed back to that thread.
 */
#include "shell/shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "app/dispatch.hpp"
#include "app/runtime.hpp"
#include "app/startup.hpp"
#include "platform/text.hpp"
#include "shell/access.hpp"
#include "shell/facility_requests.hpp"

namespace zelvo {
namespace {

// The thread that runs the GTK main loop, set once before the loop starts. Owning the default
// context says nothing: any thread may acquire it for a moment.
std::thread::id main_thread;

// Work for the GTK main loop, the only thread that touches GTK or WebKit objects. Runs at once
// when already there.
void on_main_loop(std::function<void()> fn) {
  // Until Shell::run sets main_thread, its default id matches no thread, so every call is queued.
  if (std::this_thread::get_id() == main_thread) {
    fn();
    return;
  }
  // The idle source owns this copy: its destroy notify deletes it once the callback has run, or if
  // the source is removed first.
  auto* heap = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Each queued function runs exactly once.
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Strings handed to the page by the dialogs: file names are bytes.
std::string page_text(const char* bytes) { return lossy_utf8(bytes ? bytes : ""); }

// The one window, its view and the facility flags. A single instance is created in Shell::run and
// never deleted, so the raw `this` given as signal data stays valid for the whole process.
class App {
 public:
  App(const ShellOptions& options, bool opener, bool dialogs, Shell::Handler handler, const AppContext& context)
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
  void install_shortcuts();
  void dispatch(Call call);
  void facility(Call call);
  void open_dialog(Call call);
  void message_dialog(Call call);
  void open_url(Call call);
  void start_dragging();
  std::optional<std::string> scripted_answer();

  ShellOptions options_;
  // These gate the dialog and opener facilities in facility(), and the hand-off of links to the
  // system in on_decide_policy.
  bool opener_, dialogs_;
  Shell::Handler handler_;
  // A reference: the AppContext given to Shell::run must stay alive while the loop runs.
  const AppContext& context_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

// --- page scheme -------------------------------------------------------------------------------

void App::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  // A pointer into the context goes to the worker, and the URL is copied because the request's own
  // string is only valid here.
  const PageTable* pages = &static_cast<App*>(self)->context_.pages;
  std::string url = webkit_uri_scheme_request_get_uri(request);
  // This reference keeps the request alive until it is finished on the main loop.
  g_object_ref(request);
  asio::post(Runtime::get().workers(), [request, pages, url] {
    // Nothing may escape into the worker (that ends the process), and the request must be finished.
    std::shared_ptr<PageResponse> response;
    try {
      response = std::make_shared<PageResponse>(serve_page(*pages, url));
    } catch (...) {
      response = std::make_shared<PageResponse>(asset_not_found(url));
    }
    on_main_loop([request, response] {
      // The body moves to the heap and is freed by the GBytes, so it is never copied.
      auto* body = new std::string(std::move(response->body));
      GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                                 [](gpointer p) { delete static_cast<std::string*>(p); }, body);
      GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
      WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
      webkit_uri_scheme_response_set_status(answer, response->status, nullptr);
      webkit_uri_scheme_response_set_content_type(answer, response->content_type.c_str());
      SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
      // The response carries its content type and a CORS header naming the page's origin.
      soup_message_headers_append(headers, "Content-Type", response->content_type.c_str());
      soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kPageOrigin).c_str());
      webkit_uri_scheme_response_set_http_headers(answer, headers);
      webkit_uri_scheme_request_finish_with_response(request, answer);
      g_object_unref(answer);
      g_object_unref(stream);
      g_bytes_unref(bytes);
      // This releases the reference taken before the request was posted.
      g_object_unref(request);
    });
  });
}

// --- command bridge ----------------------------------------------------------------------------

gboolean App::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self) {
  // The reply and the JS context are held in shared_ptrs because the sink may be copied, and its
  // last copy may be dropped on any thread.
  auto* app = static_cast<App*>(self);
  // Released on the main loop whichever thread lets go of it last.
  std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply), [](WebKitScriptMessageReply* r) {
    on_main_loop([r] { webkit_script_message_reply_unref(r); });
  });
  // The answer is made in the message's own script context, also released on the main loop.
  std::shared_ptr<JSCContext> js(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), [](JSCContext* c) {
    on_main_loop([c] { g_object_unref(c); });
  });
  // The envelope text is built on whichever thread answers; only the JSC and WebKit calls hop to
  // the main loop.
  auto sink = [held, js](Answer answer) {
    std::string text = envelope_text(answer);
    on_main_loop([held, js, text] {
      JSCValue* v = jsc_value_new_string(js.get(), text.c_str());
      webkit_script_message_reply_return_value(held.get(), v);
      g_object_unref(v);
    });
  };

  // A message is well formed only when it is a string that parses into an object with a string
  // "cmd". "args" is optional and stays an empty object when it is absent.
  std::string name;
  Json args = Json::object();
  bool well_formed = false;
  if (jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    Json message = Json::parse(raw, nullptr, false);
    g_free(raw);
    if (message.is_object() && message.contains("cmd") && message["cmd"].is_string()) {
      name = message["cmd"].get<std::string>();
      if (message.contains("args")) args = std::move(message["args"]);
      well_formed = true;
    }
  }
  // The Reply exists before any check, so a rejected message is still answered, with an empty name
  // when it is malformed.
  Reply answer_to(name, sink);
  if (!well_formed) {
    answer_to.reject("Malformed command message");
    // Every path returns TRUE, and every path answers through answer_to.
    return TRUE;
  }
  // Only the page served by the application itself may call anything.
  const char* at = webkit_web_view_get_uri(app->view_);
  // The check is on the view's current URI; before the first load it is null and every call is
  // refused.
  if (!at || !is_page_origin(at)) {
    answer_to.reject(not_allowed_text(name));
    return TRUE;
  }
  app->dispatch(Call{name, std::move(args), std::move(answer_to)});
  return TRUE;
}

// Facility names must pass is_allowed first. Any other name goes to handler_, and when there is no
// handler, or the handler returns false, the name is reported as not found.
void App::dispatch(Call call) {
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

// Each branch either answers at once or hands the reply on. A dialog or opener call whose flag is
// off falls through to the final rejection.
void App::facility(Call call) {
  const std::string& n = call.name;
  if (n == "plugin:window|title") {
    // A window without a title answers with an empty string.
    call.reply.fulfil(gtk_window_get_title(window_) ? gtk_window_get_title(window_) : "");
  } else if (n == "plugin:window|internal_toggle_maximize") {
    if (gtk_window_is_maximized(window_)) {
      gtk_window_unmaximize(window_);
    } else {
      gtk_window_maximize(window_);
    }
    call.reply.fulfil(nullptr);
  } else if (n == "plugin:window|start_dragging") {
    start_dragging();
    call.reply.fulfil(nullptr);
  } else if (n == "plugin:dialog|open" && dialogs_) {
    open_dialog(std::move(call));
  } else if (n == "plugin:dialog|message" && dialogs_) {
    message_dialog(std::move(call));
  } else if (n == "plugin:opener|open_url" && opener_) {
    open_url(std::move(call));
  } else {
    call.reply.reject(not_allowed_text(n));
  }
}

// --- facilities --------------------------------------------------------------------------------

// A test of the automation build names the dialogs' answers in a file, one line per dialog. The
// product has no way to script them.
std::optional<std::string> App::scripted_answer() {
#ifndef ZELVO_AUTOMATION
  // Builds without automation never script a dialog.
  return std::nullopt;
#else
  // Each dialog uses up one line: the first line is returned and the rest is written back.
  // Example: a file holding "Yes\ncancel\n" answers "Yes" and is left holding "cancel\n". A
  // missing or empty file gives no answer.
  if (!options_.automation) return std::nullopt;
  const char* file = std::getenv("ZELVO_TEST_DIALOG_ANSWERS");
  if (!file || !*file) return std::nullopt;
  std::ifstream in(file);
  std::string first, line;
  std::ostringstream rest;
  if (!std::getline(in, first)) return std::nullopt;
  while (std::getline(in, line)) rest << line << '\n';
  in.close();
  std::ofstream(file, std::ios::trunc) << rest.str();
  return first;
#endif
}

// Owned by the response handler's closure and freed by its destroy notify, so it lives exactly as
// long as the dialog's connection.
struct PendingDialog {
  Reply reply;
  MessageRequest request;
};

void App::message_dialog(Call call) {
  auto request = message_request(call.name, std::get<Json>(call.args));
  if (!request) {
    call.reply.reject(request.error());
    return;
  }
  GtkMessageType type = request->kind == MessageKind::warning ? GTK_MESSAGE_WARNING
                        : request->kind == MessageKind::error ? GTK_MESSAGE_ERROR
                                                              : GTK_MESSAGE_INFO;
  // "%s" keeps both texts plain: neither is ever read as markup.
  const std::string& primary = request->title ? *request->title : request->message;
  GtkWidget* dialog = gtk_message_dialog_new(window_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             type, GTK_BUTTONS_NONE, "%s", primary.c_str());
  if (request->title) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", request->message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), request->title->c_str());
  }
  std::vector<GtkWidget*> buttons;
  for (std::size_t i = 0; i < request->buttons.size(); ++i) {
    // Not gtk_dialog_add_button: it would read "_" in a label as a mnemonic.
    GtkWidget* b = gtk_button_new_with_label(request->buttons[i].shown.c_str());
    gtk_widget_set_can_default(b, TRUE);
    gtk_widget_show(b);
    // Each button's response id is its index in request->buttons, and the default response 0 is
    // the first button.
    gtk_dialog_add_action_widget(GTK_DIALOG(dialog), b, static_cast<int>(i));
    buttons.push_back(b);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  auto* pending = new PendingDialog{std::move(call.reply), std::move(*request)};
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, int id, gpointer data) {
        auto* p = static_cast<PendingDialog*>(data);
        // The reply is fulfilled at most once, even if the response fires again before the dialog
        // is gone.
        if (p->reply.pending()) {
          // Any negative id, such as the one sent when the box is closed, or any id out of range,
          // gives cancel_answer.
          bool pressed = id >= 0 && static_cast<std::size_t>(id) < p->request.buttons.size();
          p->reply.fulfil(pressed ? p->request.buttons[static_cast<std::size_t>(id)].answer : p->request.cancel_answer);
        }
        // Destroying the dialog disconnects this handler, and that frees the PendingDialog.
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      pending, [](gpointer data, GClosure*) { delete static_cast<PendingDialog*>(data); }, GConnectFlags(0));
  gtk_widget_show(dialog);

  // The scripted line may name a button's label or its answer. The loop keeps going, so the last
  // button that matches is the one pressed.
  if (auto scripted = scripted_answer()) {
    GtkWidget* target = nullptr;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (pending->request.buttons[i].shown == *scripted || pending->request.buttons[i].answer == *scripted) {
        target = buttons[i];
      }
    }
    // A real press of the named button, or closing the box for anything else.
    if (target) {
      // Clicking an action widget makes the dialog emit "response" with that button's index.
      gtk_button_clicked(GTK_BUTTON(target));
    } else {
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    }
  }
}

void App::open_dialog(Call call) {
  auto request = open_dialog_request(call.name, std::get<Json>(call.args));
  if (!request) {
    call.reply.reject(request.error());
    return;
  }
  if (auto scripted = scripted_answer()) {
    // An empty line or "cancel" acts like a cancelled chooser. Any other line is the single chosen
    // path, wrapped in an array when several files were asked for; the directory flag plays no
    // part here.
    if (scripted->empty() || *scripted == "cancel") {
      call.reply.fulfil(nullptr);
    } else if (request->multiple) {
      call.reply.fulfil(Json::array({page_text(scripted->c_str())}));
    } else {
      call.reply.fulfil(page_text(scripted->c_str()));
    }
    return;
  }
  GtkFileChooserAction action = request->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  // A native chooser with no title and the default button labels.
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(nullptr, window_, action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), request->multiple);
  struct Pending {
    Reply reply;
    bool multiple;
  };
  auto* pending = new Pending{std::move(call.reply), request->multiple};
  g_signal_connect_data(
      chooser, "response", G_CALLBACK(+[](GtkNativeDialog* d, int id, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        Json answer = nullptr;
        // Any response but accept gives null. Accepting with no file gives null in single mode and
        // an empty array in multiple mode.
        if (id == GTK_RESPONSE_ACCEPT) {
          if (p->multiple) {
            answer = Json::array();
            GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
            // Each name is converted with page_text, so bytes that are not valid UTF-8 are
            // replaced.
            for (GSList* n = names; n; n = n->next) answer.push_back(page_text(static_cast<char*>(n->data)));
            g_slist_free_full(names, g_free);
          } else if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
            answer = page_text(name);
            g_free(name);
          }
        }
        p->reply.fulfil(std::move(answer));
        // This drops the reference from gtk_file_chooser_native_new, the only one held here.
        g_object_unref(d);
      }),
      pending, [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void App::open_url(Call call) {
  auto request = open_url_request(call.name, std::get<Json>(call.args));
  if (!request) {
    call.reply.reject(request.error());
    return;
  }
  // The Reply moves to the heap; the callback takes it back into a unique_ptr, so it is freed
  // whichever way the launch ends.
  auto* pending = new Reply(std::move(call.reply));
  g_app_info_launch_default_for_uri_async(
      request->url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Reply> reply(static_cast<Reply*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          reply->fulfil(nullptr);
        } else {
          // A failure with no GError still gets a message.
          reply->reject(error ? error->message : "The URL could not be opened");
          if (error) g_error_free(error);
        }
      },
      pending);
}

void App::start_dragging() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  // With no window or no pointer there is nothing to drag, and the call simply returns.
  if (!gdk || !pointer) return;
  GdkModifierType mask{};
  // Only the button mask is read, to see whether the primary button is still down.
  gdk_window_get_device_position(gdk, pointer, nullptr, nullptr, &mask);
  // The press may already be over by the time its message arrives: a drag then would stick.
  if (!(mask & GDK_BUTTON1_MASK)) return;
  int x = 0, y = 0;
  // Screen coordinates, as begin_move_drag expects for button 1.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
}

// --- origin lock -------------------------------------------------------------------------------

gboolean App::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                               gpointer self) {
  // Every navigation is decided here; responses and navigations are told apart by `type`.
  auto* app = static_cast<App*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // What the view cannot show it would save to disk; the page never asks for that.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // FALSE leaves a response WebKit can show to its default handling.
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string url = uri ? uri : "";
  // Only plain navigations to the page's own origin go ahead. A new-window request to the same
  // origin falls through and is refused like any other.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_page_origin(url)) {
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
  // Example: a Ctrl-click on a link in scope is launched, while a middle-click asking for a new
  // window (button 2, no modifier) is not. Either way the view itself never follows the link.
  if (app->opener_ && link && (plain_new_window || ctrl_or_shift) && in_opener_scope(url)) {
    // No callback is given, so the outcome of the launch is not reported anywhere.
    g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, nullptr, nullptr);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// --- automation --------------------------------------------------------------------------------

#ifdef ZELVO_AUTOMATION
void App::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  // Gives the automation session the product's name, and makes the existing view its only browsing
  // context.
  auto* app = static_cast<App*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->context_.product_name.c_str());
  webkit_application_info_set_version(info, 0, 4, 8);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The driver's browsing context is the one window; there is never a second.
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                     // The one view is returned, not a new one.
                     return static_cast<App*>(data)->view_;
                   }),
                   app);
}
#endif

// --- window ------------------------------------------------------------------------------------

WebKitWebView* App::make_view(WebKitWebContext* web) {
  // "zelvo" is the handler name the page posts to; the connection below uses it as the signal
  // detail.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "zelvo", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::zelvo", G_CALLBACK(on_message), this);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

#ifdef ZELVO_AUTOMATION
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web,
                                            "user-content-manager", content, "settings", settings,
                                            "is-controlled-by-automation", options_.automation ? TRUE : FALSE,
                                            nullptr));
#else
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web,
                                            "user-content-manager", content, "settings", settings, nullptr));
#endif
  // The view keeps its own references to the settings and the content manager, so the local ones
  // are dropped.
  g_object_unref(settings);
  g_object_unref(content);

  const auto& bg = context_.window.background;
  // Each 0–255 channel is scaled to 0–1, e.g. 32 becomes about 0.125; alpha is always opaque.
  GdkRGBA colour{bg[0] / 255.0, bg[1] / 255.0, bg[2] / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &colour);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  // New windows are refused.
  g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
#ifdef ZELVO_AUTOMATION
  if (options_.automation) {
    // A close request from the driver destroys the window, and its destroy handler ends the loop.
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                       gtk_widget_destroy(GTK_WIDGET(static_cast<App*>(data)->window_));
                     }),
                     this);
  }
#endif
  return view;
}

// Ctrl+Q ends the main loop at once. Ctrl+W closes the window the group is attached to, and the
// window's destroy handler then quits.
void App::install_shortcuts() {
  // The Linux counterparts of the application menu's Quit and Close Window.
  GtkAccelGroup* accels = gtk_accel_group_new();
  gtk_accel_group_connect(accels, GDK_KEY_q, GDK_CONTROL_MASK, GtkAccelFlags(0),
                          g_cclosure_new(G_CALLBACK(+[](GtkAccelGroup*, GObject*, guint, GdkModifierType) -> gboolean {
                                           gtk_main_quit();
                                           return TRUE;
                                         }),
                                         nullptr, nullptr));
  gtk_accel_group_connect(accels, GDK_KEY_w, GDK_CONTROL_MASK, GtkAccelFlags(0),
                          g_cclosure_new(G_CALLBACK(+[](GtkAccelGroup*, GObject* window, guint, GdkModifierType) -> gboolean {
                                           gtk_window_close(GTK_WINDOW(window));
                                           return TRUE;
                                         }),
                                         nullptr, nullptr));
  // The window keeps its own reference to the group, so the local one is released.
  gtk_window_add_accel_group(window_, accels);
  g_object_unref(accels);
}

void App::start() {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  const auto& bg = context_.window.background;
  // Each channel is written as two hex digits, e.g. {18, 18, 20} gives "#121214", which paints the
  // window and the header bar in the page's background.
  char css[256];
  std::snprintf(css, sizeof css,
                "window.zelvo-main, headerbar.zelvo-bar { background: #%02x%02x%02x; }"
                " headerbar.zelvo-bar { border: none; box-shadow: none; }",
                bg[0], bg[1], bg[2]);
  GtkCssProvider* provider = gtk_css_provider_new();
  // The provider is added for the whole screen at application priority, so the zelvo-main and
  // zelvo-bar classes pick it up.
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);

  // In memory only: the application keeps no files of its own.
  WebKitWebContext* web = webkit_web_context_new_ephemeral();
  // `this` is passed to the handler, which reaches the page table through it.
  webkit_web_context_register_uri_scheme(web, "zelvo", on_scheme_request, this, nullptr);
  // Nothing is saved to disk, not even a link picked from the context menu.
  g_signal_connect(web, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     webkit_download_cancel(download);
                   }),
                   nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  // The scheme counts as secure and accepts CORS requests, which the Access-Control-Allow-Origin
  // header of each answer then permits.
  webkit_security_manager_register_uri_scheme_as_secure(security, "zelvo");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "zelvo");
#ifdef ZELVO_AUTOMATION
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(on_automation_started), this);
  }
#endif

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(window_)), "zelvo-main");
  gtk_window_set_title(window_, context_.window.title.c_str());
  gtk_window_set_default_size(window_, context_.window.width, context_.window.height);
  GdkGeometry hints{};
  hints.min_width = context_.window.min_width;
  hints.min_height = context_.window.min_height;
  // Only the minimum size is hinted; the window can grow freely.
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);

  // No overlay title bar on Linux: a dark header bar without a drawn title matches the page.
  GtkWidget* bar = gtk_header_bar_new();
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "zelvo-bar");
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  // A window takes its title from its header bar; the custom title keeps it from being drawn.
  gtk_header_bar_set_title(GTK_HEADER_BAR(bar), context_.window.title.c_str());
  // An empty box stands in as the custom title, so nothing is drawn while the window still has its
  // title.
  gtk_header_bar_set_custom_title(GTK_HEADER_BAR(bar), gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
  gtk_window_set_titlebar(window_, bar);

  // The view holds the web context from here on, so the local reference is released.
  view_ = make_view(web);
  g_object_unref(web);
  // The hints count the header bar and the decorations; the page itself never gets less either.
  gtk_widget_set_size_request(GTK_WIDGET(view_), context_.window.min_width, context_.window.min_height);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  install_shortcuts();
  // The window closing by any route ends gtk_main.
  g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  // The first page is kPageOrigin followed by "/" and the configured start page.
  std::string start = std::string(kPageOrigin) + "/" + context_.window.start_page;
  webkit_web_view_load_uri(view_, start.c_str());
  // The view takes focus only once it has been shown.
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

}  // namespace

void Shell::run(const AppContext& context) {
  // This must come before GTK starts or anything calls on_main_loop, or early calls would all be
  // queued.
  main_thread = std::this_thread::get_id();
  // The application keeps no files: the GL driver's shader cache would otherwise land in the
  // user's cache folder (the web processes inherit this).
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  // GTK is handed no command-line arguments: extra ones change nothing.
  if (!gtk_init_check(nullptr, nullptr)) fail_to_run("cannot open a display for the window");
  auto* app = new App(options_, opener_, dialogs_, handler_, context);  // lives as long as the process
  app->start();
  // gtk_main returns after gtk_main_quit, whether from Ctrl+Q or from the window being destroyed,
  // and the process then exits at once without running destructors.
  gtk_main();
  // Running scans must not hold the process.
  std::_Exit(0);
}

}  // namespace zelvo
