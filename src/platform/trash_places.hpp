#pragma once
// Where the Trashes are, as text: what a reach refuses, where a move goes, and what no view
// offers for removal. Every question "does this lie in a Trash?" is answered here.
#include <string>
#include <string_view>

namespace zelvo {

// Whether `resolved` (absolute, no link in its parent) is a Trash or lies inside one: the user's
// own (`home_trash`, resolved; empty when there is none), a mount's ".Trash-<uid>" or
// ".Trash/<uid>", or a ".Trashes" folder of a volume. Pure: runs anywhere, touches nothing.
bool in_a_trash(std::string_view resolved, std::string_view home_trash);

// The same answer for the entry `name` of a folder that lies in no Trash itself, `folder_name`
// being that folder's final component and `resolved` the entry's whole resolved path: a walk
// that knows the answer for a folder asks only this for each of its entries.
bool entry_is_a_trash(std::string_view folder_name, std::string_view name, std::string_view resolved,
                      std::string_view home_trash);

// The user's own Trash folder as the mover finds it, unresolved: on Linux "Trash" in the data
// folder ($XDG_DATA_HOME when absolute, else ~/.local/share, as GLib read them when first asked),
// on macOS ~/.Trash. Empty when it has no absolute place. Touches no disk; any thread.
std::string home_trash_place();

// The same folder resolved; empty when it does not exist. Resolves a few folders (blocks on the
// disk for as long as that takes).
std::string home_trash_folder();

// The rule for many paths: the home Trash resolved once. Blocks on the disk while it is made and
// in holds(); cheap to ask after that for resolved paths.
class TrashRule {
 public:
  TrashRule();  // the user's own home Trash
  explicit TrashRule(std::string home_trash) : home_trash_(std::move(home_trash)) {}

  // Whether the item `path` names lies in a Trash as a move would find it: its parent resolved,
  // its final name not (so a link is judged by where it lies, not where it points). A path that
  // cannot be resolved is judged as written.
  bool holds(std::string_view path) const;
  bool holds_resolved(std::string_view resolved) const { return in_a_trash(resolved, home_trash_); }
  bool entry_is_a_trash(std::string_view folder_name, std::string_view name, std::string_view resolved) const {
    return zelvo::entry_is_a_trash(folder_name, name, resolved, home_trash_);
  }
  // `path` resolved as holds() resolves it.
  static std::string resolved(std::string_view path);
  const std::string& home_trash() const { return home_trash_; }

 private:
  std::string home_trash_;
};

}  // namespace zelvo
