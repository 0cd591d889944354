// The Linux desktop: no full-disk-access permission exists; an item is shown by the file manager
// over D-Bus when one is there, else its folder is opened with the desktop's folder application.
// The main thread never waits on the bus: the connection and the call are asynchronous, each
// under its own deadline, and what comes after runs from their callbacks. No GFile is made: the
// first one makes the process's VFS, whose desktop module (gvfs) connects to the session bus and
// waits for it without a bound; paths become URIs by text alone.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/child_process.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "platform/desktop.hpp"
#include "platform/linux/desktop_exec.hpp"

namespace zelvo::desktop {
namespace {

constexpr const char* kFileManager = "org.freedesktop.FileManager1";

// A file: URI of an absolute path, made without the VFS.
std::string file_uri(const std::string& absolute) {
  char* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

// The item as an absolute path with "." and ".." pieces and repeated separators gone, as the
// file manager and the folder application are given it.
std::string absolute_item(const std::string& path) {
  char* canonical = g_canonicalize_filename(path.c_str(), nullptr);
  std::string text = canonical;
  g_free(canonical);
  return text;
}

std::string seconds_text(std::chrono::milliseconds wait) {
  const auto ms = wait.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Starts the folder application on the folder that holds `item` (the item itself when it has
// none). Its Exec line is run by our own runner: the desktop library's launchers first connect to
// the session bus without a bound, and that bus may be the one that did not answer.
Result<Done> open_containing_folder(const std::string& item) {
  const std::string folder = enclosing_folder(item).value_or(item);
  ExecFields fields{folder, file_uri(folder), {}, {}};
  GAppInfo* app = g_app_info_get_default_for_type("inode/directory", FALSE);
  if (!app) return Error{"No application is set to open folders, so " + folder + " cannot be shown"};
  const char* exec = g_app_info_get_commandline(app);
  const std::string exec_line = exec ? exec : "";
  fields.name = g_app_info_get_name(app) ? g_app_info_get_name(app) : "";
  if (G_IS_DESKTOP_APP_INFO(app)) {
    const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app));
    fields.location = file ? file : "";
  }
  const std::string app_name = fields.name;
  g_object_unref(app);
  auto argv = exec_argv(exec_line, fields);
  if (!argv) return Error{"Could not open " + folder + ": " + app_name + ": " + argv.error()};
  auto child = spawn_detached(*argv);
  if (!child) return Error{"Could not open " + folder + ": " + child.error()};
  return Done{};
}

// One reveal under way. Owned by whatever is still to call back: the deadline's timer and the
// pending bus operation each hold a reference.
struct Reveal {
  std::string path;
  std::string item;  // absolute
  GCancellable* cancel = nullptr;
  RevealOptions options;
  guint deadline = 0;
  bool ended = false;
  int refs = 0;
};

void release(Reveal* r) {
  if (--r->refs > 0) return;
  g_object_unref(r->cancel);
  delete r;
}

// The reveal's outcome, once: a failure is said on standard error, since the page has had its
// answer.
void end(Reveal* r, Result<Done> outcome) {
  if (r->ended) return;
  r->ended = true;
  if (r->deadline) {
    g_source_remove(r->deadline);
    r->deadline = 0;
    release(r);
  }
  g_cancellable_cancel(r->cancel);
  if (!outcome) {
    std::fprintf(stderr, "could not reveal %s: %s\n", lossy_utf8(r->path).c_str(), outcome.error().c_str());
    std::fflush(stderr);
  }
  if (r->options.ended) r->options.ended(outcome);
}

// The file manager could not show the item: its folder is the next best thing.
void fall_back(Reveal* r, const std::string& why) {
  if (r->ended) return;
  Result<Done> opened = open_containing_folder(r->item);
  end(r, opened ? opened : Result<Done>(Error{why + "; " + opened.error()}));
}

std::string error_text(GError* error) {
  if (!error) return "unknown error";
  if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  return error->message;
}

void on_shown(GObject* source, GAsyncResult* res, gpointer data) {
  auto* r = static_cast<Reveal*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
  if (reply) {
    g_variant_unref(reply);
    end(r, Done{});
  } else if (!r->ended) {
    const bool none = g_dbus_error_is_remote_error(error) &&
                      g_strcmp0(g_dbus_error_get_remote_error(error), "org.freedesktop.DBus.Error.ServiceUnknown") == 0;
    const bool late = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    fall_back(r, none   ? std::string("no file manager on the session bus")
                 : late ? "the file manager did not answer within " + seconds_text(r->options.show_wait)
                        : "the file manager did not show it (" + error_text(error) + ")");
  }
  g_clear_error(&error);
  release(r);
}

void on_bus(GObject*, GAsyncResult* res, gpointer data) {
  auto* r = static_cast<Reveal*>(data);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(res, &error);
  if (r->ended) {
    // The deadline came first and has said so.
  } else if (!bus) {
    fall_back(r, "no session bus (" + error_text(error) + ")");
  } else {
    // From here the call's own timeout bounds the wait; the bus starts the file manager if it can.
    g_source_remove(r->deadline);
    r->deadline = 0;
    const std::string uri = file_uri(r->item);
    const char* uris[] = {uri.c_str(), nullptr};
    ++r->refs;  // the call's, handed over with the timer's below
    g_dbus_connection_call(bus, kFileManager, "/org/freedesktop/FileManager1", kFileManager, "ShowItems",
                           g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           static_cast<int>(r->options.show_wait.count()), r->cancel, on_shown, r);
    release(r);  // the timer's
  }
  g_clear_error(&error);
  if (bus) g_object_unref(bus);
  release(r);
}

gboolean on_deadline(gpointer data) {
  auto* r = static_cast<Reveal*>(data);
  r->deadline = 0;
  fall_back(r, "the session bus did not answer within " + seconds_text(r->options.bus_wait));
  release(r);
  return G_SOURCE_REMOVE;
}

}  // namespace

std::string_view platform_name() { return "linux"; }

std::optional<std::string> executable_path() { return read_link("/proc/self/exe"); }

bool has_full_disk_access() { return true; }

Result<Done> open_full_disk_access_settings() { return Done{}; }

Result<Done> reveal_item(const std::string& path, const RevealOptions& options) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    return Error{"Path does not exist: " + path};
  }
  auto* r = new Reveal{path, absolute_item(path), g_cancellable_new(), options};
  r->refs = 2;  // the deadline's and the connection's
  r->deadline = g_timeout_add(static_cast<guint>(options.bus_wait.count()), on_deadline, r);
  g_bus_get(G_BUS_TYPE_SESSION, r->cancel, on_bus, r);
  return Done{};
}

}  // namespace zelvo::desktop
