// What the view may load. The shell's own refusal of every load off the page's origin,
// sub-resources included (images, fetches, sockets, styles' url(), frames): a content filter on the
// view, in place before the page is loaded; navigations are the origin lock's. And no connection
// or name lookup made ahead of a load, which neither the filter nor the page's policy sees.
#include <glib/gstdio.h>

#include <memory>
#include <string>
#include <string_view>

#include "bridge/startup.hpp"
#include "shell/page_policy.hpp"
#include "shell/shell_window.hpp"

namespace zelvo {
namespace {

void remove_tree(const std::string& path) {
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) && !g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK)) {
    if (GDir* dir = g_dir_open(path.c_str(), 0, nullptr)) {
      while (const char* name = g_dir_read_name(dir)) remove_tree(path + "/" + name);
      g_dir_close(dir);
    }
    g_rmdir(path.c_str());
  } else {
    g_unlink(path.c_str());
  }
}

std::string error_text(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

}  // namespace

void ShellWindow::load_page() {
  // A link's host is connected to when it is clicked, before the origin lock refuses the
  // navigation; <link rel=preconnect> and rel=dns-prefetch reach out without a load.
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    std::string_view id = webkit_feature_get_identifier(feature);
    if (id == "LinkPreconnect" || id == "LinkDNSPrefetch") webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);

  // WebKit compiles a filter only into a store on disk. The store is a temporary folder, removed
  // once the filter is compiled: the view keeps the compiled rules in memory.
  GError* error = nullptr;
  char* made = g_dir_make_tmp("corvel-rules-XXXXXX", &error);
  if (!made) fail_to_run("cannot make a folder for the page's content filter: " + error_text(error));
  auto folder = std::make_unique<std::string>(made);
  g_free(made);

  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder->c_str());
  std::string rules = load_rules(context_.page_origin);
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  struct Saving {
    ShellWindow* window;
    std::unique_ptr<std::string> folder;
  };
  auto saved = [](GObject* store, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Saving> saving(static_cast<Saving*>(data));
    GError* error = nullptr;
    WebKitUserContentFilter* filter =
        webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
    remove_tree(*saving->folder);
    // Without the filter the page is not shown at all.
    if (!filter) fail_to_run("cannot compile the page's content filter: " + error_text(error));
    ShellWindow* window = saving->window;
    webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(window->view_), filter);
    webkit_user_content_filter_unref(filter);
    std::string start = window->context_.page_origin + "/" + window->context_.window.start_page;
    webkit_web_view_load_uri(window->view_, start.c_str());
  };
  webkit_user_content_filter_store_save(store, "page-origin", source, nullptr, saved,
                                        new Saving{this, std::move(folder)});
  g_bytes_unref(source);
  g_object_unref(store);  // the operation holds its own reference until it is done
}

}  // namespace zelvo
