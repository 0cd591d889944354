#pragma once
// Moving an item to the Trash on macOS: the Finder is asked by an AppleScript statement run by
// `osascript`. Pure apart from the run itself, so it is compiled and tested on every platform.
#include <string>
#include <string_view>
#include <vector>

#include "base/child_process.hpp"
#include "platform/removal/refusal.hpp"

namespace zelvo::macos {

// The path as the inside of an AppleScript string literal: double quote and backslash escaped, so
// the path cannot end the literal; each byte outside valid UTF-8 as "%" and two upper-case hex digits.
std::string applescript_path_literal(std::string_view path);

// tell application "Finder" to delete { POSIX file "<path>" }
std::string finder_trash_statement(std::string_view path);

// {"osascript", "-e", statement}: a fixed argument vector, never a shell.
std::vector<std::string> finder_trash_argv(std::string_view path);

// What a run of the statement means for the move.
Removal<Done> finder_trash_outcome(const Result<ProgramRun>& run);

// Runs the statement for an item already reached and waits for the Finder. The Finder takes a
// path, so the macOS move alone cannot act through the held folder.
Removal<Done> run_finder_trash(std::string_view resolved);

// Resolves the item as every backend does, then runs the statement and waits for the Finder.
Removal<Done> move_to_trash_with_finder(std::string_view path);

}  // namespace zelvo::macos
