#pragma once
// A freedesktop Trash of the tests' own, in a temporary folder on the fixtures' file system. Any
// test binary that calls test_trash_folder() gets it: before main runs, GLib is made to take this
// folder as the user's data folder (and a temporary home on the same file system), so no test
// ever moves anything into the real Trash.
#include <string>

namespace zelvo::testing {

// <data folder>/Trash, holding files/ and info/ once something was moved.
const std::string& test_trash_folder();
// The temporary folder that holds the test Trash's data folder and home.
const std::string& test_trash_root();

// Where an item of that name lies once moved, and the original path its .trashinfo records
// ("" when it has none).
std::string in_test_trash(const std::string& name);
std::string trashed_from(const std::string& name);

}  // namespace zelvo::testing
