// The Linux desktop: no full-disk-access permission exists; an item is shown by the file manager
// over D-Bus when one is there, else its folder is opened with the desktop's handler for folders.
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/desktop.hpp"
#include "base/paths.hpp"

namespace zelvo::desktop {
namespace {

constexpr const char* kFileManager = "org.freedesktop.FileManager1";
// The bus answers its own questions at once; this only bounds a bus that hangs.
constexpr int kBusTimeoutMs = 1000;

// Opens the folder that holds `item` (the item itself when it has none) with the default
// application for folders.
Result<Done> open_containing_folder(GFile* item) {
  GFile* parent = g_file_get_parent(item);
  GFile* target = parent ? parent : G_FILE(g_object_ref(item));
  char* where = g_file_get_path(target);
  const std::string folder = where ? where : "/";
  g_free(where);
  GAppInfo* app = g_app_info_get_default_for_type("inode/directory", FALSE);
  if (!app) {
    g_object_unref(target);
    return Error{"No application is set to open folders, so " + folder + " cannot be shown"};
  }
  GList files{target, nullptr, nullptr};
  GError* error = nullptr;
  const bool launched = g_app_info_launch(app, &files, nullptr, &error);
  g_object_unref(app);
  g_object_unref(target);
  if (launched) return Done{};
  std::string text = "Could not open " + folder + ": " + (error ? error->message : "unknown error");
  g_clear_error(&error);
  return Error{std::move(text)};
}

bool bus_says(GDBusConnection* bus, const char* method, GVariant* args, const char* reply_type, GVariant** reply) {
  GError* error = nullptr;
  *reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       method, args, G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs,
                                       nullptr, &error);
  g_clear_error(&error);
  return *reply != nullptr;
}

// A file manager runs on the bus, or the bus starts one when asked.
bool file_manager_on(GDBusConnection* bus) {
  GVariant* reply = nullptr;
  if (bus_says(bus, "NameHasOwner", g_variant_new("(s)", kFileManager), "(b)", &reply)) {
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    if (owned) return true;
  }
  if (!bus_says(bus, "ListActivatableNames", nullptr, "(as)", &reply)) return false;
  GVariantIter* names = nullptr;
  g_variant_get(reply, "(as)", &names);
  bool found = false;
  const char* name = nullptr;
  while (!found && g_variant_iter_next(names, "&s", &name)) found = g_strcmp0(name, kFileManager) == 0;
  g_variant_iter_free(names);
  g_variant_unref(reply);
  return found;
}

// The file manager was there but did not show the item: its folder is the next best thing. The
// page has had its answer already.
void on_shown(GObject* source, GAsyncResult* res, gpointer data) {
  auto* item = static_cast<GFile*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
  if (reply) {
    g_variant_unref(reply);
  } else {
    g_clear_error(&error);
    (void)open_containing_folder(item);
  }
  g_object_unref(item);
}

}  // namespace

std::string_view platform_name() { return "linux"; }

std::optional<std::string> executable_path() { return read_link("/proc/self/exe"); }

bool has_full_disk_access() { return true; }

Result<Done> open_full_disk_access_settings() { return Done{}; }

// Answers at once: whether the item is there and what will show it are known now; the file
// manager's own answer comes later on this thread's main context.
Result<Done> reveal_item(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    return Error{"Path does not exist: " + path};
  }
  GFile* item = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  g_clear_error(&error);
  if (bus && file_manager_on(bus)) {
    char* uri = g_file_get_uri(item);
    const char* uris[] = {uri, nullptr};
    g_dbus_connection_call(bus, kFileManager, "/org/freedesktop/FileManager1", kFileManager, "ShowItems",
                           g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_shown,
                           item);
    g_free(uri);
    g_object_unref(bus);
    return Done{};
  }
  if (bus) g_object_unref(bus);
  Result<Done> opened = open_containing_folder(item);
  g_object_unref(item);
  return opened;
}

}  // namespace zelvo::desktop
