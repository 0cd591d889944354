// The freedesktop Trash through GIO: the home trash, or the per-volume trash folder GIO picks for an
// item on another file system. GIO only ever renames into a trash folder; when it cannot (no trash
// folder can be made, a system mount, a rename across file systems) it reports an error, and that
// error is passed on as it is. Nothing here deletes.
#include <gio/gio.h>

#include "platform/trash.hpp"

namespace zelvo {

Result<Done> move_to_trash(std::string_view path) {
  auto target = trash_target(path);
  if (!target) return Error{target.error()};

  GFile* item = g_file_new_for_path(target->c_str());
  GError* error = nullptr;
  const bool moved = g_file_trash(item, nullptr, &error);
  g_object_unref(item);
  if (moved) return Done{};
  std::string text = std::string(kTrashLeadIn) + (error ? error->message : "unknown failure");
  if (error) g_error_free(error);
  return Error{std::move(text)};
}

}  // namespace zelvo
