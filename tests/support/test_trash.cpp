#include "support/test_trash.hpp"

#if !defined(__APPLE__)
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

#include "platform/paths.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::testing {
namespace {

// GLib reads HOME and XDG_DATA_HOME once, on first use, and keeps them for the process. They are
// set, read into GLib, and given back at once, so the rest of the tests see the usual environment.
struct TestTrash {
  TempDir root;
  std::string home = root.mkdir("home");
  std::string data = root.mkdir("data");
  std::string trash = join_path(data, "Trash");

  TestTrash() {
    {
      ScopedEnv home_env("HOME", home.c_str());
      ScopedEnv data_env("XDG_DATA_HOME", data.c_str());
      g_get_home_dir();
      g_get_user_data_dir();
    }
    if (home != g_get_home_dir() || data != g_get_user_data_dir()) {
      std::fprintf(stderr, "GLib was used before the test Trash was set up; refusing to run\n");
      std::abort();
    }
  }
};

TestTrash& instance() {
  static TestTrash trash;
  return trash;
}

// Before main, while the process has one thread and has not used GLib yet.
[[maybe_unused]] const bool kReady = (instance(), true);

}  // namespace

const std::string& test_trash_folder() { return instance().trash; }

}  // namespace zelvo::testing
#endif
