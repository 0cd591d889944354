// Descriptor shortages and moves under the walks, made to happen exactly where a test wants them:
// this program's own openat stands in for the system's (the executable's definition wins over the
// C library's), and fails the opens of folders of one chosen name.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

#include "apps/removal.hpp"
#include "disk/junk.hpp"
#include "disk/delete_to_trash.hpp"
#include "disk/tree.hpp"
#include "disk/walk_budget.hpp"
#include "support/seam_hook.hpp"
#include "support/temp_dir.hpp"
#include "support/test_trash.hpp"
#include "support/walk_fixture.hpp"

namespace {

// Folders named `g_starved` cannot be opened for listing: once, or for as long as it is set.
std::atomic<const char*> g_starved{nullptr};
std::atomic<bool> g_once{false};
std::atomic<int> g_failed{0};

bool starved(const char* path, int flags) {
  const char* name = g_starved.load();
  if (!name || !(flags & O_DIRECTORY) || (flags & O_PATH)) return false;
  const char* slash = std::strrchr(path, '/');
  if (std::strcmp(slash ? slash + 1 : path, name) != 0) return false;
  return !g_once.load() || g_failed.load() == 0;
}

}  // namespace

extern "C" int openat(int dirfd, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  if (starved(path, flags)) {
    g_failed.fetch_add(1);
    errno = EMFILE;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_openat, dirfd, path, flags, mode));
}

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct Starve {
  Starve(const char* name, bool once) {
    g_failed = 0;
    g_once = once;
    g_starved = name;
  }
  ~Starve() { g_starved = nullptr; }
};

TEST(DescriptorShortage, ItsTextTellsTheProcessFromTheSystem) {
  const struct {
    int err;
    std::string_view text;
  } cases[] = {{EMFILE, "too many open files"}, {ENFILE, "too many open files in the system"}};
  for (const auto& c : cases) {
    walking::Walk walk;
    walk.fail(c.err);
    EXPECT_EQ(failure_text(walk.failure()), c.text) << c.err;
  }
}

TEST(DescriptorShortage, AFolderThatCouldNotBeKeptOpenIsStillWalked) {
  TempDir t;
  const std::string root = t.mkdir("root");
  testing::sized_file(t.mkdir("root/starved/inner") + "/data.bin", 300000);
  testing::sized_file(root + "/beside.bin", 70000);
  const auto expected = testing::find_totals(root);
  Starve starve("starved", true);
  const DirTotals got = dir_totals(root);
  EXPECT_EQ(g_failed.load(), 1) << "the shortage never came";
  EXPECT_EQ(got.size, expected.bytes);
  EXPECT_EQ(got.file_count, expected.files);
  EXPECT_EQ(got.failure, WalkFailure::kNone);
}

// Each removal waits out the walk's patience for descriptors once; they wait side by side.
TEST(DescriptorShortage, AMeasurementCutShortMovesNothingAndNoSizeReadsSmaller) {
  TempDir t;
  const std::string item = t.write("item/starved/data.bin", std::string(200000, 'd'));
  const std::string folder = t / "item";
  AppPlaces places;
  places.applications = t.mkdir("Applications");
  places.library = t.mkdir("Library");
  places.home = t.mkdir("home");
  const std::string app = t.write("Applications/Tool.app/Contents/Info.plist",
                                  "{ CFBundleIdentifier = \"com.vendor.tool\"; CFBundleName = \"Tool\"; }");
  const std::string cache = t.write("home/Library/Caches/com.vendor.tool/starved/blob", std::string(9000, 'c'));
  const std::string home = *places.home;
  t.write("home/code/app/package.json", "{}");
  t.write("home/code/app/node_modules/starved/index.js", std::string(70000, 'j'));

  Starve starve("starved", false);
  auto trashed = std::async(std::launch::async, [&] { return delete_to_trash({folder}); });
  auto uninstalled = std::async(std::launch::async, [&]() -> std::string {
    try {
      auto got = uninstall_application(t / "Applications/Tool.app", {t / "home/Library/Caches/com.vendor.tool"}, places,
                                       [](const HeldItem& held) { return move_to_trash(held); });
      return got ? "answered " + std::to_string(*got) : got.error();
    } catch (const std::exception& e) {
      return std::string("threw ") + e.what();
    }
  });
  auto report = std::async(std::launch::async, [&] { return developer_junk(home, ""); });

  const auto moved = trashed.get();
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(),
            "Failed to trash " + folder + ": Could not move to the Trash: the item could not be measured: too many open files");
  EXPECT_TRUE(fs::exists(item));
  EXPECT_EQ(uninstalled.get(), "threw Could not measure " + t / "home/Library/Caches/com.vendor.tool" +
                                   ": too many open files");
  EXPECT_TRUE(fs::exists(cache));
  EXPECT_TRUE(fs::exists(app));
  const auto junk = report.get();
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error(), "Could not measure " + home + "/code/app/node_modules: too many open files");
}

// The sequential walk comes back up through "..": when the folder it leaves was moved elsewhere
// meanwhile, ".." leads there, and the walk must find its way back by name from the root instead
// of listing its pending folders in the wrong place.
TEST(DeepWalk, AFolderMovedWhileItIsLeftIsNotFollowedUp) {
  using At = testing::SeamHook::At;
  TempDir t;
  const std::string root = t.mkdir("root");
  std::string deep = root;
  for (int i = 0; i < 60; ++i) deep += "/d";
  fs::create_directories(deep);
  for (const char* sub : {"x1", "x2", "x3", "x4"}) {
    testing::sized_file(t.mkdir(deep.substr(t.path().size() + 1) + "/" + sub) + "/f.bin", 4096);
    // Look-alikes where the moved folder's ".." leads.
    testing::sized_file(t.mkdir(std::string("elsewhere/") + sub) + "/big.bin", 1 << 20);
  }
  const auto expected = testing::find_totals(root);
  bool moved = false;
  testing::SeamHook hook([&](At at, std::string_view leaving) {
    if (at != At::kDeepWalkUp || moved || !leaving.starts_with("x")) return;
    moved = true;
    fs::rename(deep + "/" + std::string(leaving), t / "elsewhere/moved");
  });
  const DirTotals got = dir_totals(root);
  ASSERT_TRUE(moved) << "the walk never left a folder through \"..\"";
  EXPECT_EQ(got.size, expected.bytes);
  EXPECT_EQ(got.file_count, expected.files);
}

}  // namespace
}  // namespace zelvo
