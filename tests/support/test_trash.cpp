#include "support/test_trash.hpp"

#if !defined(__APPLE__)
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/paths.hpp"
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

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

const std::string& test_trash_folder() { return instance().trash; }

const std::string& test_trash_root() { return instance().root.path(); }

std::string in_test_trash(const std::string& name) { return test_trash_folder() + "/files/" + name; }

std::string trashed_from(const std::string& name) {
  std::ifstream in(test_trash_folder() + "/info/" + name + ".trashinfo", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string info = s.str();
  const auto at = info.find("\nPath=");
  if (info.rfind("[Trash Info]\n", 0) != 0 || at == std::string::npos) return "";
  const auto end = info.find('\n', at + 1);
  return percent_decoded(std::string_view(info).substr(at + 6, end - at - 6));
}

}  // namespace zelvo::testing
#endif
