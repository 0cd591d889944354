#pragma once
// A home folder with developer caches and projects: found, unfound and nested cases side by
// side. The sizes are whole 64 KiB units chosen so that the report's order is fixed and has ties
// (which the order the groups were opened in must break).
#include <unistd.h>

#include <cstdint>
#include <string>

#include "base/paths.hpp"
#include "platform/dev_caches.hpp"
#include "support/temp_dir.hpp"
#include "support/walk_fixture.hpp"

namespace zelvo::testing {

inline constexpr std::uint64_t kJunkUnit = 65536;

// The nth location of `kind` among this platform's cache rows, for `home`.
inline std::string cache_place(const std::string& home, std::string_view kind, int nth = 0) {
  for (const auto& row : dev_cache_rows()) {
    if (row.kind == kind && nth-- == 0) return dev_cache_location(row, home);
  }
  return {};
}

// Writes the home below t/"home" and returns its path. The XDG variables must be unset.
inline std::string make_junk_home(const TempDir& t) {
  const std::string home = t.mkdir("home");
  auto file = [&](const std::string& path, std::uint64_t units) {
    t.mkdir(path.substr(t.path().size() + 1, path.rfind('/') - t.path().size() - 1));
    sized_file(path, units * kJunkUnit);
  };
  auto at = [&](std::string_view rel) { return join_path(home, rel); };

  // Caches: Yarn's two places of 2 units each, so its group ties with the Rust group at 4.
  file(cache_place(home, "npm cache") + "/index-v5/a", 3);
  file(cache_place(home, "Yarn cache", 0) + "/a.zip", 2);
  file(cache_place(home, "Yarn cache", 1) + "/v6/b.tgz", 2);
  file(cache_place(home, "pnpm store") + "/v3/files/00/x", 1);
  file(cache_place(home, "pip cache") + "/http/x", 5);
  file(cache_place(home, "Go build cache") + "/00/x", 6);
  file(cache_place(home, "Playwright browsers") + "/chromium-1/x", 7);
  t.mkdir(cache_place(home, "Maven repository").substr(t.path().size() + 1));  // empty: no item
  file(cache_place(home, "Gradle cache"), 1);                                   // a file: no item
  // A project inside a cache that the walk enters: reported once, as part of the cache.
  file(cache_place(home, "Bun cache") + "/pkg/package.json", 0);
  file(cache_place(home, "Bun cache") + "/pkg/node_modules/x", 2);
  file(cache_place(home, "Bun cache") + "/pkg/index.js", 1);

  // node_modules: found with package.json beside it; what lies inside is not looked at.
  file(at("code/app/package.json"), 0);
  file(at("code/app/node_modules/react/index.js"), 8);
  file(at("code/app/node_modules/react/package.json"), 0);
  file(at("code/app/node_modules/react/node_modules/dep/x"), 1);
  // A marker that is a folder counts; a link named node_modules is neither found nor entered.
  t.mkdir("home/code/dirmarker/package.json");
  file(at("code/dirmarker/node_modules/x"), 2);
  file(at("code/linked/package.json"), 0);
  (void)::symlink(at("code/app/node_modules").c_str(), at("code/linked/node_modules").c_str());
  // Without package.json the folder is walked, and a project inside it is found.
  file(at("code/loose/node_modules/inner/package.json"), 0);
  file(at("code/loose/node_modules/inner/node_modules/z"), 1);
  // Cargo output only beside Cargo.toml.
  file(at("code/rust/Cargo.toml"), 0);
  file(at("code/rust/target/debug/x"), 4);
  file(at("code/notrust/target/x"), 1);
  // Virtual environments: pyvenv.cfg inside counts, beside does not.
  file(at("code/py/venv/pyvenv.cfg"), 0);
  file(at("code/py/venv/lib/x"), 2);
  file(at("code/py/.venv/lib/x"), 1);
  file(at("code/py2/pyvenv.cfg"), 0);
  file(at("code/py2/venv/lib/x"), 1);
  // Depth: 6 levels below the home is found, 7 is not; an empty one is not reported.
  file(at("code/d1/d2/d3/d4/__pycache__/m.pyc"), 1);
  file(at("code/d1/d2/d3/d4/d5/__pycache__/m.pyc"), 1);
  t.mkdir("home/code/empty/__pycache__");
  // Letter case differs: walked as any folder.
  file(at("code/case/package.json"), 0);
  file(at("code/case/Node_modules/__pycache__/m.pyc"), 4);
  // Never entered.
  file(at("Library/proj/package.json"), 0);
  file(at("Library/proj/node_modules/x"), 1);
  file(at("Movies/p/__pycache__/x"), 1);
  file(at("code/.git/hooks/__pycache__/x"), 1);
  return home;
}

}  // namespace zelvo::testing
