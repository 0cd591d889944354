/*
 * Exercises trash_target, which turns a path given by the user into the absolute path of the item
 * to move. The folder holding the item is resolved through links and dot entries, while the last
 * component is kept as named, so a link is moved as a link. Refusals come back as errors whose
 * shown text is compared whole or by its start. The root however spelled, an empty path, a path
 * with a NUL byte and a holder that cannot be resolved are all refused.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/removal/trash_mover.hpp"
#include "support/refusals.hpp"
#include "support/temp_dir.hpp"

namespace zelvo {
namespace {

const std::string kRootText = "Could not move to the Trash: the root folder is never moved";

// realpath with a null buffer allocates its result, freed here by the unique_ptr; the temporary
// folder's own path may pass through links, so expected paths are built from its resolved form,
// and failure gives an empty string.
std::string real(const std::string& path) {
  std::unique_ptr<char, decltype(&::free)> r(::realpath(path.c_str(), nullptr), &::free);
  return r ? r.get() : "";
}

TEST(TrashTarget, TheRootIsNeverAnItemHoweverItIsSpelled) {
  testing::TempDir t;
  for (std::string spelling : {"/", "//", "/.", "/./", "/..", "///.//", "/../..", "/a/..",
                               "/no/such/folder/../../..", "/tmp/..", "/tmp/../."}) {
    auto got = trash_target(spelling);
    // The message is built only when the assertion fails, that is when got holds a value, so
    // dereferencing it there is valid.
    ASSERT_FALSE(got) << spelling << " gave " << *got;
    EXPECT_EQ(testing::shown(got), kRootText) << spelling;
  }
  // The same from relative paths, once joined to the current folder.
  auto saved = std::filesystem::current_path();
  // Relative paths are joined to the current folder, so moving to the root makes . and .. name it;
  // the saved folder is restored before asserting, so a failure does not leave the process
  // elsewhere.
  ASSERT_EQ(::chdir("/"), 0);
  auto dot = trash_target(".");
  auto up = trash_target("..");
  std::filesystem::current_path(saved);
  ASSERT_FALSE(dot);
  ASSERT_FALSE(up);
  EXPECT_EQ(testing::shown(dot), kRootText);
  EXPECT_EQ(testing::shown(up), kRootText);
}

TEST(TrashTarget, EmptyAndNulPathsFail) {
  auto empty = trash_target("");
  ASSERT_FALSE(empty);
  EXPECT_EQ(testing::shown(empty), "Could not move to the Trash: the path is empty");
  // The explicit length keeps the embedded NUL, where a plain literal would end the string.
  auto nul = trash_target(std::string_view("/tmp/a\0b", 8));
  ASSERT_FALSE(nul);
  EXPECT_EQ(testing::shown(nul), "Could not move to the Trash: the path contains a NUL character");
}

TEST(TrashTarget, ResolvesTheParentButNeverTheItem) {
  testing::TempDir t;
  const std::string base = real(t.path());
  t.write("real/file", "x");
  t.mkdir("sub/deeper");
  std::filesystem::create_directory_symlink(t / "real", t / "dirlink");
  std::filesystem::create_symlink(t / "real/file", t / "filelink");

  struct Case {
    std::string path;
    std::string target;
  } cases[] = {
      {t / "real/file", base + "/real/file"},
      {t / "sub/../real/file", base + "/real/file"},
      {t / "dirlink/file", base + "/real/file"},  // a link in the parent chain is followed
      {t / "filelink", base + "/filelink"},       // the item itself is not
      {t / "dirlink", base + "/dirlink"},
      {t / "dirlink/", base + "/dirlink"},
      {t / "dirlink/.", base + "/dirlink"},
      {t / "sub//deeper/./", base + "/sub/deeper"},
      {t / "sub/deeper/..", base + "/sub"},         // ".." names the folder it leads to
      {t / "dirlink/..", base},                     // ... as the system resolves it
      {t / "real/not-there", base + "/real/not-there"},  // the item need not exist
  };
  for (const auto& c : cases) {
    auto got = trash_target(c.path);
    ASSERT_TRUE(got) << c.path << ": " << testing::shown(got);
    EXPECT_EQ(*got, c.target) << c.path;
  }

  auto saved = std::filesystem::current_path();
  // A relative path whose .. leaves the current folder must be resolved against that folder.
  std::filesystem::current_path(t / "sub");
  auto relative = trash_target("../real/file");
  std::filesystem::current_path(saved);
  ASSERT_TRUE(relative) << testing::shown(relative);
  EXPECT_EQ(*relative, base + "/real/file");
}

TEST(TrashTarget, AParentThatCannotBeResolvedFails) {
  testing::TempDir t;
  t.write("file", "x");
  // A missing holder and a missing folder above it give the same refusal, naming the holder.
  for (std::string path : {t / "gone/item", t / "gone/deeper/item"}) {
    auto got = trash_target(path);
    ASSERT_FALSE(got) << path;
    EXPECT_TRUE(testing::shown(got).starts_with(
        "Could not move to the Trash: the folder that holds the item cannot be resolved: "))
        << testing::shown(got);
  }
  auto missing = trash_target(t / "gone/item");
  // The refusal ends with the system's error text and its number.
  EXPECT_TRUE(testing::shown(missing).ends_with("No such file or directory (os error 2)")) << testing::shown(missing);
  // With .. as the last component the item itself has to be resolved, so the refusal names the
  // item, not its holder.
  auto dotdot = trash_target(t / "gone/..");
  ASSERT_FALSE(dotdot);
  EXPECT_TRUE(testing::shown(dotdot).starts_with("Could not move to the Trash: the item cannot be resolved: "))
      << testing::shown(dotdot);
}

}  // namespace
}  // namespace zelvo
