#include "support/temp_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "base/paths.hpp"

namespace zelvo::testing {

namespace {

// Whether every folder from the root down to `path` lets users other than its owner through.
bool others_can_pass(const std::string& path) {
  std::string at;
  bool open = true;
  const auto passable = [](const std::string& folder) {
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IXOTH);
  };
  open = passable("/");
  for_each_component(path, [&](std::string_view piece) {
    at += "/";
    at += piece;
    open = open && passable(at);
  });
  return open;
}

// The run's own folder in /tmp for what every user must reach: named for the user and for the
// run's folder (device and inode), as tests/leftovers.sh names it too. Without a run (a test
// program started by hand), /tmp itself.
std::string reachable_base() {
  const char* run = std::getenv("ZELVO_TEST_ENV");
  struct stat st;
  if (!run || !*run || ::stat(run, &st) != 0) return "/tmp";
  const std::string base = "/tmp/zelvo-reach-" + std::to_string(::geteuid()) + "-" + std::to_string(st.st_dev) +
                           "-" + std::to_string(st.st_ino);
  if (::mkdir(base.c_str(), 0711) != 0 && errno != EEXIST) throw std::runtime_error("cannot make " + base);
  // Someone else's folder, or a link, under that name is never used.
  struct stat own;
  if (::lstat(base.c_str(), &own) != 0 || !S_ISDIR(own.st_mode) || own.st_uid != ::geteuid()) {
    throw std::runtime_error(base + " is not this user's folder");
  }
  ::chmod(base.c_str(), 0711);
  return base;
}

}  // namespace

TempDir::TempDir(Reach reach) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string base = tmpdir && *tmpdir ? tmpdir : "/tmp";
  if (reach == Reach::anyone && (base[0] != '/' || !others_can_pass(base))) base = reachable_base();
  std::string tmpl = join_path(base, "zelvo-test-XXXXXX");
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Folders a test made unreadable must be opened up again before removal.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view rel) const { return join_path(path_, rel); }

std::string TempDir::write(std::string_view rel, std::string_view bytes) const {
  std::string p = *this / rel;
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

std::string TempDir::mkdir(std::string_view rel) const {
  std::string p = *this / rel;
  std::filesystem::create_directories(p);
  return p;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    ::setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

}  // namespace zelvo::testing
