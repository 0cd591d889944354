// The GIO backend against the tests' own Trash (support/test_trash.hpp).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/trash.hpp"
#include "support/temp_dir.hpp"
#include "support/test_trash.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

std::string real(const std::string& path) {
  std::unique_ptr<char, decltype(&::free)> r(::realpath(path.c_str(), nullptr), &::free);
  return r ? r.get() : "";
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LinuxTrash, ItemsArriveInTheTrashWithTheirOriginalPath) {
  testing::TempDir t;
  const std::string base = real(t.path());
  t.write("folder/inner/deep.txt", "deep");
  const std::string names[] = {"plain.txt", "say \"hi\".txt", "back\\slash", "two\nlines", "caf\xC3\xA9 %41"};
  for (const auto& n : names) t.write(n, n);

  for (const auto& n : names) {
    auto moved = move_to_trash(t / n);
    ASSERT_TRUE(moved) << n << ": " << moved.error();
    EXPECT_FALSE(fs::exists(fs::symlink_status(t / n))) << n;
    EXPECT_EQ(read_all(testing::in_test_trash(n)), n);
    EXPECT_EQ(testing::trashed_from(n), base + "/" + n);
  }
  auto moved = move_to_trash(t / "folder/");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(read_all(testing::in_test_trash("folder/inner/deep.txt")), "deep");
  EXPECT_EQ(testing::trashed_from("folder"), base + "/folder");
}

TEST(LinuxTrash, ALinkIsMovedItselfAndWhatItPointsToStays) {
  testing::TempDir t;
  std::string target = t.write("kept/target.txt", "target");
  fs::create_symlink(target, t / "file-link");
  fs::create_directory_symlink(t / "kept", t / "folder-link");

  for (std::string path : {t / "file-link", t / "folder-link/"}) {
    auto moved = move_to_trash(path);
    ASSERT_TRUE(moved) << path << ": " << moved.error();
  }
  for (std::string name : {"file-link", "folder-link"}) {
    EXPECT_TRUE(fs::is_symlink(testing::in_test_trash(name))) << name;
  }
  EXPECT_EQ(fs::read_symlink(testing::in_test_trash("file-link")), target);
  EXPECT_EQ(read_all(target), "target");
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(t / "kept")));
}

TEST(LinuxTrash, FailuresAreReportedAndNothingIsRemoved) {
  testing::TempDir t;
  auto missing = move_to_trash(t / "not-there");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Could not move to the Trash: ")) << missing.error();
  EXPECT_GT(missing.error().size(), std::string("Could not move to the Trash: ").size());

  auto root = move_to_trash("/");
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error(), "Could not move to the Trash: the root folder is never moved");

  // Neither the Trash nor a folder that holds it can be moved into it: refused, left in place.
  ASSERT_TRUE(move_to_trash(t.write("makes-the-trash", "x")));
  const std::string trash = testing::test_trash_folder();
  for (std::string path : {trash, trash + "/files", fs::path(trash).parent_path().string()}) {
    auto refused = move_to_trash(path);
    ASSERT_FALSE(refused) << path;
    EXPECT_TRUE(refused.error().starts_with("Could not move to the Trash: ")) << refused.error();
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(path))) << path;
  }
  EXPECT_TRUE(fs::exists(testing::in_test_trash("makes-the-trash")));
}

TEST(LinuxTrash, WhenNoTrashFolderCanBeMadeTheItemStays) {
  testing::TempDir t;
  std::string item = t.write("precious.txt", "precious");
  const std::string trash = testing::test_trash_folder();
  const std::string aside = trash + ".aside";
  if (fs::exists(trash)) fs::rename(trash, aside);
  { std::ofstream(trash) << "a file where the Trash folder should be"; }

  auto moved = move_to_trash(item);

  fs::remove(trash);
  if (fs::exists(aside)) fs::rename(aside, trash);
  ASSERT_FALSE(moved);
  EXPECT_TRUE(moved.error().starts_with("Could not move to the Trash: ")) << moved.error();
  EXPECT_EQ(read_all(item), "precious");
}

// An item on another file system than the home Trash: GIO either moves it into that volume's own
// trash folder or refuses. Either way it still exists.
TEST(LinuxTrash, AnItemOnAnotherFileSystemIsMovedOrKept) {
  struct stat shm {}, trash_fs {};
  const std::string home_data = fs::path(testing::test_trash_folder()).parent_path();
  if (::stat("/dev/shm", &shm) != 0 || ::stat(home_data.c_str(), &trash_fs) != 0 ||
      shm.st_dev == trash_fs.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no writable second file system";
  }
  const std::string name = "zelvo-trash-test-" + std::to_string(::getpid());
  const std::string item = "/dev/shm/" + name;
  { std::ofstream(item) << "elsewhere"; }
  const std::string volume_trash = "/dev/shm/.Trash-" + std::to_string(::getuid()) + "/files/" + name;

  auto moved = move_to_trash(item);
  const bool kept = fs::exists(item);
  const bool in_volume_trash = fs::exists(volume_trash);
  fs::remove(item);
  fs::remove(volume_trash);
  fs::remove("/dev/shm/.Trash-" + std::to_string(::getuid()) + "/info/" + name + ".trashinfo");

  if (moved) {
    EXPECT_TRUE(in_volume_trash);
  } else {
    EXPECT_TRUE(moved.error().starts_with("Could not move to the Trash: ")) << moved.error();
    EXPECT_TRUE(kept);
  }
}

}  // namespace
}  // namespace zelvo
