#pragma once
// The moments at which another program could change what a removal or a walk has reached. Only
// tests set the hook, to act at exactly such a moment instead of racing for it; nothing in the
// application does, so there it is one test of a null pointer.
#include <string_view>

namespace zelvo::race_seam {

enum class At {
  kReachFolder,      // the reach is about to open this folder (its path so far)
  kWritingRecord,    // the restore record is open and about to be written (its name)
  kRecordNameClaimed,  // an empty file claims the record's name; the record replaces it next (its name)
  kRecordWritten,    // the item's restore record is in place; the last checks come next (its path)
  kBeforeRename,     // the item was checked once more and is about to be renamed (its path)
  kAfterRename,      // the item was renamed into the Trash, not yet compared (its path)
  kUninstallMoves,   // every target of an uninstall was checked; the moves come next (the bundle)
  kDeepWalkUp,       // the sequential walk is about to leave this folder through ".." (its name)
};

inline void (*hook)(At at, std::string_view what) = nullptr;

inline void reached(At at, std::string_view what) {
  if (hook) hook(at, what);
}

}  // namespace zelvo::race_seam
