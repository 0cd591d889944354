#pragma once
// Where the Trashes are, as text: what a reach refuses, where a move goes, and what no view
// offers for removal. Every question "does this lie in a Trash?" is answered here.
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

// Whether `resolved` (absolute, no link in its parent) is a Trash or lies inside one: the user's
// own (`home_trash`, resolved; empty when there is none), a mount's ".Trash-<uid>" or
// ".Trash/<uid>", or a ".Trashes" folder of a volume. Pure: runs anywhere, touches nothing.
bool in_a_trash(std::string_view resolved, std::string_view home_trash);

// The user's own Trash folder as the mover finds it, unresolved: on Linux "Trash" in the data
// folder ($XDG_DATA_HOME when absolute, else ~/.local/share, as GLib read them when first asked),
// on macOS ~/.Trash. Empty when it has no absolute place. Touches no disk; any thread.
std::string home_trash_place();

// The same folder resolved; empty when it does not exist. Resolves a few folders (blocks on the
// disk for as long as that takes).
std::string home_trash_folder();

// Where a folder of a walk stands towards the Trashes. A walk finds it for its root once and then
// for each entry from its folder's standing and the entry's name alone, on bytes, during the walk:
// the same answer in_a_trash gives for the entry's whole path, for a fraction of the work.
struct TrashStanding {
  bool in = false;       // the folder is a Trash or lies in one
  int home_pieces = -1;  // how many leading pieces of the home Trash the folder's path is, or -1
};

// The rule for many paths: the home Trash resolved once. Blocks on the disk while it is made and
// in holds(); cheap to ask after that for resolved paths and entries.
class TrashRule {
 public:
  TrashRule();  // the user's own home Trash
  explicit TrashRule(std::string home_trash);

  // Whether the item `path` names lies in a Trash as a move would find it: its parent resolved,
  // its final name not (so a link is judged by where it lies, not where it points). A path that
  // cannot be resolved is judged as written.
  bool holds(std::string_view path) const;
  bool holds_resolved(std::string_view resolved) const { return standing_of(resolved).in; }
  // `path` resolved as holds() resolves it.
  static std::string resolved(std::string_view path);
  const std::string& home_trash() const { return home_trash_; }

  // The standing of the folder at `resolved` (absolute, no link in it), and of the entry `name`
  // of a folder standing so whose own final name is `folder_name` (empty for the root). Pure.
  TrashStanding standing_of(std::string_view resolved) const;
  TrashStanding standing_of_entry(const TrashStanding& folder, std::string_view folder_name,
                                  std::string_view name) const;

 private:
  std::string home_trash_;
  std::vector<std::string> home_pieces_;
};

}  // namespace zelvo
