// The window and its web view, the shortcuts, the automation hooks of the tests' build, and the
// shell's start.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/may_block.hpp"
#include "bridge/startup.hpp"
#include "shell/main_loop.hpp"
#include "shell/page_files.hpp"
#include "shell/renderer_choice.hpp"
#include "shell/shell_window.hpp"

namespace zelvo {

// --- automation --------------------------------------------------------------------------------

#ifdef ZELVO_AUTOMATION
void ShellWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* owner = static_cast<ShellWindow*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, owner->context_.product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(owner->context_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The driver's browsing context is the one window; there is never a second.
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                     return static_cast<ShellWindow*>(data)->view_;
                   }),
                   owner);
}
#endif

// --- window ------------------------------------------------------------------------------------

WebKitWebView* ShellWindow::make_view(WebKitWebContext* web) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "zelvo", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::zelvo", G_CALLBACK(on_message), this);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  // A setting rather than WebKit's environment switch, which every program started from here
  // would inherit.
  if (choose_acceleration(probe_gpu()) == Acceleration::off) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // At document start the root element exists and no script of the page has run yet.
    const std::string mark = std::string("document.documentElement.classList.add('") + kUnacceleratedClass + "');";
    WebKitUserScript* script = webkit_user_script_new(mark.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

#ifdef ZELVO_AUTOMATION
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web,
                                            "user-content-manager", content, "settings", settings,
                                            "is-controlled-by-automation", options_.automation ? TRUE : FALSE,
                                            nullptr));
#else
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web,
                                            "user-content-manager", content, "settings", settings, nullptr));
#endif
  g_object_unref(settings);
  g_object_unref(content);

  const auto& bg = context_.window.background;
  GdkRGBA colour{bg[0] / 255.0, bg[1] / 255.0, bg[2] / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &colour);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  // Seen before the page gets it; the page asks for the drag only once the pointer has moved.
  g_signal_connect(view, "button-press-event", G_CALLBACK(+[](GtkWidget* widget, GdkEventButton* press, gpointer data) -> gboolean {
                     if (press->button == 1 && press->type == GDK_BUTTON_PRESS) {
                       auto* self = static_cast<ShellWindow*>(data);
                       self->press_x_ = press->x_root;
                       self->press_y_ = press->y_root;
                       self->press_time_ = press->time;
                       if (self->resize_from_edge(widget, press)) return TRUE;
                     }
                     return FALSE;
                   }),
                   this);
  // New windows are refused.
  g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
#ifdef ZELVO_AUTOMATION
  if (options_.automation) {
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                       gtk_widget_destroy(GTK_WIDGET(static_cast<ShellWindow*>(data)->window_));
                     }),
                     this);
  }
#endif
  return view;
}

void ShellWindow::install_shortcuts() {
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
  gtk_window_add_accel_group(window_, accels);
  g_object_unref(accels);
}

void ShellWindow::start() {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  const auto& bg = context_.window.background;
  char css[256];
  std::snprintf(css, sizeof css,
                "window.zelvo-main { background: #%02x%02x%02x; }",
                bg[0], bg[1], bg[2]);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);

  // In memory only: the application keeps no files of its own.
  WebKitWebContext* web = webkit_web_context_new_ephemeral();
  // Nothing is saved to disk, not even a link picked from the context menu.
  g_signal_connect(web, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     webkit_download_cancel(download);
                   }),
                   nullptr);
  // A development build's page comes from its server: then the scheme is not there at all.
  if (context_.page_origin == kEmbeddedPageOrigin) {
    webkit_web_context_register_uri_scheme(web, "zelvo", on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
    webkit_security_manager_register_uri_scheme_as_secure(security, "zelvo");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "zelvo");
  }
#ifdef ZELVO_AUTOMATION
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(on_automation_started), this);
  }
#endif

  // The default of every window, the dialogs too. The pixels are the program's own and outlive
  // the image.
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.window.icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize,
                                             kWindowIconSize, kWindowIconSize * 4, nullptr, nullptr);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(window_)), "zelvo-main");
  gtk_window_set_title(window_, context_.window.title.c_str());
  gtk_window_set_default_size(window_, context_.window.width, context_.window.height);
  GdkGeometry hints{};
  hints.min_width = context_.window.min_width;
  hints.min_height = context_.window.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);

  // The page's own strip is the title bar (its controls sit at its right end). An empty, hidden
  // title bar keeps GTK drawing the frame itself: edges that resize, its shadow, and no second
  // frame from a window manager.
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_no_show_all(bar, TRUE);
  gtk_window_set_titlebar(window_, bar);

  view_ = make_view(web);
  g_object_unref(web);
  // The hints count the frame; the page itself never gets less either.
  gtk_widget_set_size_request(GTK_WIDGET(view_), context_.window.min_width, context_.window.min_height);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  install_shortcuts();
  g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  load_page();
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

bool ShellWindow::resize_from_edge(GtkWidget* view, const GdkEventButton* press) {
  // Without a compositor GTK's frame has no margin outside the page to resize from, so the
  // page's outermost pixels are the window's edges, as a frame's would be.
  constexpr double kEdge = 4;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return false;
  const auto fixed = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED;
  if (gdk_window_get_state(gdk) & fixed) return false;
  const double w = gtk_widget_get_allocated_width(view), h = gtk_widget_get_allocated_height(view);
  const bool left = press->x < kEdge, right = press->x >= w - kEdge;
  const bool top = press->y < kEdge, bottom = press->y >= h - kEdge;
  GdkWindowEdge edge;
  if (top && left) {
    edge = GDK_WINDOW_EDGE_NORTH_WEST;
  } else if (top && right) {
    edge = GDK_WINDOW_EDGE_NORTH_EAST;
  } else if (bottom && left) {
    edge = GDK_WINDOW_EDGE_SOUTH_WEST;
  } else if (bottom && right) {
    edge = GDK_WINDOW_EDGE_SOUTH_EAST;
  } else if (top) {
    edge = GDK_WINDOW_EDGE_NORTH;
  } else if (bottom) {
    edge = GDK_WINDOW_EDGE_SOUTH;
  } else if (left) {
    edge = GDK_WINDOW_EDGE_WEST;
  } else if (right) {
    edge = GDK_WINDOW_EDGE_EAST;
  } else {
    return false;
  }
  gtk_window_begin_resize_drag(window_, edge, 1, static_cast<int>(press->x_root), static_cast<int>(press->y_root),
                               press->time);
  return true;
}

void Shell::run(const AppContext& context) {
  mark_main_loop_thread();
#ifdef ZELVO_AUTOMATION
  // The tests' build: a blocking function called on the main loop ends the app, and its test fails.
  forbid_blocking_on_this_thread();
#endif
  // The application keeps no files: the GL driver's shader cache would otherwise land in the
  // user's cache folder (the web processes inherit this).
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  // The application's id names the window (its X instance and class, its Wayland app id), so a
  // desktop puts it under the installed entry of that name. GTK's start would set the class to the
  // name with a capital first letter.
  g_set_prgname(context.identifier.c_str());
  // GTK is handed no command-line arguments: the program's own were read before it started.
  if (!gtk_init_check(nullptr, nullptr)) fail_to_run("cannot open a display for the window");
  gdk_set_program_class(context.identifier.c_str());
  auto* window = new ShellWindow(options_, opener_, dialogs_, handler_, context);  // lives as long as the process
  window->start();
  gtk_main();
  // Running scans must not hold the process.
  std::_Exit(0);
}

}  // namespace zelvo
