// The Linux desktop: no full-disk-access permission exists, and the file manager is asked over
// D-Bus to show an item.
#include <gio/gio.h>
#include <unistd.h>

#include <vector>

#include "platform/desktop.hpp"
#include "base/paths.hpp"

namespace zelvo::desktop {
namespace {

struct Reveal {
  GFile* item;
};

void finish(Reveal* r) {
  g_object_unref(r->item);
  delete r;
}

// No file manager answered: open the folder that holds the item instead.
void open_parent(Reveal* r) {
  GFile* parent = g_file_get_parent(r->item);
  GFile* target = parent ? parent : G_FILE(g_object_ref(r->item));
  char* uri = g_file_get_uri(target);
  g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
  g_free(uri);
  g_object_unref(target);
  finish(r);
}

void on_shown(GObject* source, GAsyncResult* res, gpointer data) {
  auto* r = static_cast<Reveal*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
  if (reply) {
    g_variant_unref(reply);
    finish(r);
    return;
  }
  g_error_free(error);
  open_parent(r);
}

void on_bus(GObject*, GAsyncResult* res, gpointer data) {
  auto* r = static_cast<Reveal*>(data);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(res, &error);
  if (!bus) {
    g_error_free(error);
    open_parent(r);
    return;
  }
  char* uri = g_file_get_uri(r->item);
  const char* uris[] = {uri, nullptr};
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                         nullptr, on_shown, r);
  g_free(uri);
  g_object_unref(bus);
}

}  // namespace

std::string_view platform_name() { return "linux"; }

std::optional<std::string> executable_path() { return read_link("/proc/self/exe"); }

bool has_full_disk_access() { return true; }

Result<Done> open_full_disk_access_settings() { return Done{}; }

// Answers at once; the bus and the file manager answer later on this thread's main context.
Result<Done> reveal_item(const std::string& path) {
  auto* r = new Reveal{g_file_new_for_path(path.c_str())};
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, r);
  return Done{};
}

}  // namespace zelvo::desktop
