// The shell's own facilities: the window's title, zoom and drag, the message box and the folder
// picker, and the URL opener.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "base/text.hpp"
#include "shell/access.hpp"
#include "shell/facility_requests.hpp"
#include "shell/shell_window.hpp"

namespace zelvo {
namespace {

// Strings handed to the page by the dialogs: file names are bytes.
std::string page_text(const char* bytes) { return lossy_utf8(bytes ? bytes : ""); }

struct PendingDialog {
  Reply reply;
  MessageRequest request;
};

}  // namespace

void ShellWindow::facility(Call call) {
  const std::string& n = call.name;
  if (n == "plugin:window|title") {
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
  } else if (n == "plugin:window|minimize") {
    gtk_window_iconify(window_);
    call.reply.fulfil(nullptr);
  } else if (n == "plugin:window|close") {
    // Answered first: the window's end ends the process.
    call.reply.fulfil(nullptr);
    gtk_window_close(window_);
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

// A test of the automation build names the dialogs' answers in a file, one line per dialog. The
// product has no way to script them.
std::optional<std::string> ShellWindow::scripted_answer() {
#ifndef ZELVO_AUTOMATION
  return std::nullopt;
#else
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

void ShellWindow::message_dialog(Call call) {
  auto request = message_request(call.name, std::move(std::get<Json>(call.args)));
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
    gtk_dialog_add_action_widget(GTK_DIALOG(dialog), b, static_cast<int>(i));
    buttons.push_back(b);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  auto* pending = new PendingDialog{std::move(call.reply), std::move(*request)};
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, int id, gpointer data) {
        auto* p = static_cast<PendingDialog*>(data);
        if (p->reply.pending()) {
          bool pressed = id >= 0 && static_cast<std::size_t>(id) < p->request.buttons.size();
          p->reply.fulfil(pressed ? p->request.buttons[static_cast<std::size_t>(id)].answer : p->request.cancel_answer);
        }
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      pending, [](gpointer data, GClosure*) { delete static_cast<PendingDialog*>(data); }, GConnectFlags(0));
  gtk_widget_show(dialog);

  if (auto scripted = scripted_answer()) {
    GtkWidget* target = nullptr;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (pending->request.buttons[i].shown == *scripted || pending->request.buttons[i].answer == *scripted) {
        target = buttons[i];
      }
    }
    // A real press of the named button, or closing the box for anything else.
    if (target) {
      gtk_button_clicked(GTK_BUTTON(target));
    } else {
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    }
  }
}

namespace {

// GTK's chooser adds what it opens to the desktop's recent-files list, under the program's name
// (here the application id, which names no command). The application writes nothing, so the
// list's writer, the manager's own handler of its changes, is given nothing to do: the file is
// neither written nor, as turning the list off would do, emptied of everyone else's entries.
void leave_recent_files_unwritten() {
  static const bool done = [] {
    auto* manager = static_cast<GtkRecentManagerClass*>(g_type_class_ref(GTK_TYPE_RECENT_MANAGER));
    manager->changed = [](GtkRecentManager*) {};
    return true;
  }();
  (void)done;
}

}  // namespace

void ShellWindow::open_dialog(Call call) {
  auto request = open_dialog_request(call.name, std::move(std::get<Json>(call.args)));
  if (!request) {
    call.reply.reject(request.error());
    return;
  }
  if (auto scripted = scripted_answer()) {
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
  leave_recent_files_unwritten();
  // Untitled, GTK would show the program's name, which is the application id.
  const char* title = request->directory ? (request->multiple ? "Choose Folders" : "Choose a Folder")
                                         : (request->multiple ? "Choose Files" : "Choose a File");
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title, window_, action, nullptr, nullptr);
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
        if (id == GTK_RESPONSE_ACCEPT) {
          if (p->multiple) {
            answer = Json::array();
            GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
            for (GSList* n = names; n; n = n->next) answer.push_back(page_text(static_cast<char*>(n->data)));
            g_slist_free_full(names, g_free);
          } else if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
            answer = page_text(name);
            g_free(name);
          }
        }
        p->reply.fulfil(std::move(answer));
        g_object_unref(d);
      }),
      pending, [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

namespace {

// After the cancel GIO may still finish the launch (it starts the handler without the bus) or, with
// a bus that stays silent, never call back: this long is left to it before the wait is given up.
constexpr std::chrono::seconds kAfterCancel{1};

// One launch under way. GIO's callback and the pending timer each hold a reference; `done` is
// called by whichever settles the outcome first. Should GIO never call back, this small record
// stays, but `done` and what it holds are gone.
struct Launch {
  std::function<void(std::optional<std::string>)> done;
  std::chrono::milliseconds wait;
  GCancellable* cancel = g_cancellable_new();
  guint timer = 0;
  bool cancelled = false;
  int refs = 1;
};

void release(Launch* l) {
  if (--l->refs > 0) return;
  g_object_unref(l->cancel);
  delete l;
}

void finish(Launch* l, std::optional<std::string> failure) {
  if (!l->done) return;
  auto done = std::move(l->done);
  l->done = nullptr;
  done(std::move(failure));
}

std::string not_answered_text(std::chrono::milliseconds wait) {
  std::ostringstream out;
  out << "The URL may not have been opened: the desktop did not answer within "
      << static_cast<double>(wait.count()) / 1000 << " s";
  return out.str();
}

gboolean on_launch_timer(gpointer data);

void start_timer(Launch* l, std::chrono::milliseconds after) {
  ++l->refs;
  l->timer = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(after.count()), on_launch_timer, l,
                                [](gpointer data) { release(static_cast<Launch*>(data)); });
}

gboolean on_launch_timer(gpointer data) {
  auto* l = static_cast<Launch*>(data);
  l->timer = 0;
  if (!l->cancelled) {
    l->cancelled = true;
    g_cancellable_cancel(l->cancel);
    if (l->done) start_timer(l, kAfterCancel);
  } else {
    finish(l, not_answered_text(l->wait));
  }
  return G_SOURCE_REMOVE;
}

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  auto* l = static_cast<Launch*>(data);
  if (l->timer) {
    g_source_remove(l->timer);  // its reference goes with it
    l->timer = 0;
  }
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) {
    finish(l, std::nullopt);
  } else if (l->cancelled && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    // GIO reports the cancel even where it went on and started the handler without the bus.
    finish(l, not_answered_text(l->wait));
  } else {
    finish(l, std::string(error ? error->message : "The URL could not be opened"));
  }
  g_clear_error(&error);
  release(l);
}

}  // namespace

void launch_url(const std::string& url, std::chrono::milliseconds wait,
                std::function<void(std::optional<std::string>)> done) {
  auto* l = new Launch{std::move(done), wait};
  start_timer(l, wait);
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, l->cancel, on_launched, l);
}

void ShellWindow::open_url(Call call) {
  auto request = open_url_request(call.name, std::move(std::get<Json>(call.args)));
  if (!request) {
    call.reply.reject(request.error());
    return;
  }
  launch_url(request->url, kLaunchWait,
             [reply = std::make_shared<Reply>(std::move(call.reply))](std::optional<std::string> failure) {
               if (failure) {
                 reply->reject(*failure);
               } else {
                 reply->fulfil(nullptr);
               }
             });
}

void ShellWindow::start_dragging() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!gdk || !pointer) return;
  GdkModifierType mask{};
  gdk_window_get_device_position(gdk, pointer, nullptr, nullptr, &mask);
  // The press may already be over by the time its message arrives: a drag then would stick.
  if (!(mask & GDK_BUTTON1_MASK)) return;
  // From where the button went down, so the window keeps its place under the pointer.
  gtk_window_begin_move_drag(window_, 1, static_cast<int>(press_x_), static_cast<int>(press_y_), press_time_);
}

}  // namespace zelvo
