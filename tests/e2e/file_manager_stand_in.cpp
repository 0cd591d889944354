// A file manager for the end-to-end tests: owns org.freedesktop.FileManager1 on the test's
// session bus (started there by D-Bus activation) and appends each URI it is asked to show to
// the file named by its argument, one a line. With --fail after it, each ShowItems is logged and
// then answered with an error, as a file manager that cannot show the item would; with --silent,
// logged and never answered, as a file manager that hangs would.
#include <gio/gio.h>

#include <cstdlib>
#include <fstream>

namespace {

const char* kInterface = R"XML(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startup_id" direction="in"/>
    </method>
  </interface>
</node>)XML";

const char* shown_log = nullptr;
bool failing = false;
bool silent = false;

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
             GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "ShowItems") == 0) {
    GVariantIter* uris = nullptr;
    const char* startup = nullptr;
    g_variant_get(params, "(as&s)", &uris, &startup);
    std::ofstream log(shown_log, std::ios::app);
    const char* uri = nullptr;
    while (g_variant_iter_loop(uris, "&s", &uri)) log << uri << '\n';
    g_variant_iter_free(uris);
    log.close();
    if (silent) return;  // the invocation is never answered; the caller's own timeout is all it has
    if (failing) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                 "the stand-in shows nothing");
      return;
    }
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

void on_bus(GDBusConnection* bus, const char*, gpointer data) {
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  auto* info = static_cast<GDBusNodeInfo*>(data);
  g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", info->interfaces[0], &vtable, nullptr,
                                    nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && (g_strcmp0(argv[2], "--fail") == 0 || g_strcmp0(argv[2], "--silent") == 0))) {
    return 2;
  }
  shown_log = argv[1];
  failing = argc == 3 && g_strcmp0(argv[2], "--fail") == 0;
  silent = argc == 3 && g_strcmp0(argv[2], "--silent") == 0;
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, nullptr,
                 [](GDBusConnection*, const char*, gpointer) { std::_Exit(1); }, info, nullptr);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
}
