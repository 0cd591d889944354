#pragma once
// What counts as project build output or installed dependencies, and the walk that finds such
// folders below a root.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/removal/trash_places.hpp"

namespace zelvo {

struct ProjectPattern {
  std::string_view dir_name;  // exact, case-sensitive
  std::string_view kind;
  std::string_view note;
  // A name that must exist for the folder to count (any type will do); empty: the name alone
  // counts. Beside the folder, or inside it when `marker_inside`.
  std::string_view marker;
  bool marker_inside;
  bool refetch;
};

inline constexpr std::string_view kVenvNote = "Virtual environment. Restored by pip install.";

inline constexpr std::array<ProjectPattern, 12> PROJECT_PATTERNS = {{
    {"node_modules", "node_modules", "Installed npm packages. Restored by npm/yarn/pnpm install.", "package.json",
     false, true},
    {"target", "Rust build output", "Cargo build artifacts. Rebuilt by cargo build.", "Cargo.toml", false, false},
    {".next", "Next.js build cache", "Next.js output. Rebuilt by next build.", "package.json", false, false},
    {".nuxt", "Nuxt build cache", "Nuxt output. Rebuilt by nuxt build.", "package.json", false, false},
    {"Pods", "CocoaPods", "Installed pods. Restored by pod install.", "Podfile", false, true},
    {"__pycache__", "Python bytecode", "Compiled Python. Regenerated on the next run.", "", false, false},
    {".venv", "Python virtualenv", kVenvNote, "", false, true},
    // Python writes pyvenv.cfg at the top of the environment it creates.
    {"venv", "Python virtualenv", kVenvNote, "pyvenv.cfg", true, true},
    {"DerivedData", "Xcode DerivedData", "Xcode intermediates. Rebuilt on the next build.", "", false, false},
    {"obj", ".NET intermediates", "Intermediate build output. Rebuilt by dotnet build.", "Directory.Build.props",
     false, false},
    {".vs", "Visual Studio cache", "Visual Studio's per solution cache. Rebuilt when you reopen it.", "", false,
     false},
    {"packages", "NuGet packages", "Restored .NET packages. Refetched by dotnet restore.", "packages.config", false,
     true},
}};

// The depth the report walks from its root: found folders lie 1 to 6 levels below it.
inline constexpr unsigned kProjectDepth = 6;

using ProjectHit = std::pair<std::string, const ProjectPattern*>;

// Appends the pattern folders found below `folder`, listing `depth` levels of folders (the root
// is level one). A found folder, a symbolic link, a folder of the platform's skip names and a
// Trash (by `rule`: the home Trash, a mount's own or shared one, ".Trashes") are never entered.
// Results come in a sequential walk's order: a folder's own finds in listing order, then
// everything below its first walked subfolder, and so on. Never fails: what cannot be read
// contributes nothing. Parallel on the data-parallel pool.
void find_projects(const std::string& folder, unsigned depth, std::vector<ProjectHit>& out, const TrashRule& rule);
// The same with the user's own home Trash.
void find_projects(const std::string& folder, unsigned depth, std::vector<ProjectHit>& out);

}  // namespace zelvo
