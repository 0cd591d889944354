// Moves on file systems that behave as some real ones do (support/odd_fs.hpp): one without the
// no-replace rename, one whose folders are numbered by their path. Each runs in a child with mounts
// of its own, and skips where this machine lets the test mount no FUSE file system.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/race_seam.hpp"
#include "disk/delete_to_trash.hpp"
#include "disk/tree.hpp"
#include "support/odd_fs.hpp"
#include "support/private_mounts.hpp"
#include "support/seam_hook.hpp"
#include "support/temp_dir.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using At = testing::SeamHook::At;

constexpr char kNoFuse[] = "\x02";

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

struct Findings {
  std::string text;
  void expect(bool ok, const std::string& what) {
    if (!ok) text += what + "\n";
  }
};

// Runs `f` with the odd file system mounted at `mnt`; what went wrong, "" when nothing did.
std::optional<std::string> on_odd_fs(const testing::TempDir& t, const testing::OddFsOptions& options,
                                     const std::function<std::string(const std::string& mnt)>& f) {
  const std::string backing = t.mkdir("backing");
  const std::string mnt = fs::canonical(t.mkdir("mnt")).string();
  return testing::in_private_mounts([&]() -> std::string {
    auto odd = testing::OddFs::mount(backing, mnt, options);
    if (!odd) return kNoFuse;
    // The file system must really refuse the no-replace rename, or the tests below prove nothing.
    { std::ofstream(mnt + "/probe-a") << "a"; }
    if (::renameat2(AT_FDCWD, (mnt + "/probe-a").c_str(), AT_FDCWD, (mnt + "/probe-b").c_str(), RENAME_NOREPLACE) == 0 ||
        errno != EINVAL) {
      return "the test file system has the no-replace rename";
    }
    fs::remove(mnt + "/probe-a");
    return f(mnt);
  });
}

#define SKIP_WITHOUT_FUSE(got)                                                            \
  if (!(got)) GTEST_SKIP() << "this machine lets the test make no mounts";              \
  if (*(got) == kNoFuse) GTEST_SKIP() << "no FUSE file system can be mounted here"

std::string trash_of(const std::string& mnt) { return mnt + "/.Trash-" + std::to_string(::getuid()); }

void make(const std::string& path, char kind, const std::string& content) {
  if (kind == 'd') {
    fs::create_directories(path);
    std::ofstream(path + "/inside.txt") << content;
  } else if (kind == 'l') {
    fs::create_symlink(content, path);
  } else {
    std::ofstream(path) << content;
  }
}

std::string content_of(const std::string& path, char kind) {
  if (kind == 'd') return read_all(path + "/inside.txt");
  if (kind == 'l') return fs::read_symlink(path).string();
  return read_all(path);
}

// Another client of the file system writes into the Trash under the item's name at the last
// moment: just before the file system carries out a plain rename onto that name. Only a move that
// never renames onto a free name keeps what was written there.
TEST(OddFileSystems, NothingInATrashIsReplacedWithoutTheNoReplaceRename) {
  testing::TempDir t;
  // The item, and what takes its name in the Trash.
  const struct {
    char item;
    char there;
  } cases[] = {{'f', 'f'}, {'f', 'd'}, {'d', 'f'}, {'d', 'd'}, {'l', 'f'}, {'l', 'd'}};
  const std::string* arriving = nullptr;
  char there = 'f';
  bool written = false;
  testing::OddFsOptions options;
  options.before_plain_rename = [&](const std::string& backing_name) {
    if (!arriving || !backing_name.ends_with("/files/" + *arriving)) return;
    make(backing_name, there, "already in the Trash");
    written = true;
  };
  auto got = on_odd_fs(t, options, [&](const std::string& mnt) {
    Findings f;
    for (const auto& c : cases) {
      const std::string name = std::string("item-") + c.item + c.there;
      const std::string row = name + ": ";
      make(mnt + "/" + name, c.item, "the item");
      const std::string files = trash_of(mnt) + "/files/";
      arriving = &name;
      there = c.there;
      written = false;
      const auto moved = delete_to_trash({mnt + "/" + name});
      f.expect(moved.ok(), row + "not moved: " + (moved ? std::string() : moved.error()));
      // The item under its own name when nothing took it, else under the next one.
      const std::string arrived = written ? name + ".2" : name;
      if (written) {
        f.expect(exists(files + name) && content_of(files + name, c.there) == "already in the Trash",
                 row + "what the Trash held was replaced");
      }
      f.expect(exists(files + arrived) && content_of(files + arrived, c.item) == "the item",
               row + "the item did not arrive as " + arrived);
      f.expect(read_all(trash_of(mnt) + "/info/" + arrived + ".trashinfo").find("Path=" + name + "\n") != std::string::npos,
               row + "no record for the item");
      f.expect(!exists(mnt + "/" + name), row + "the item is still in its place");
      arriving = nullptr;
    }
    return f.text;
  });
  SKIP_WITHOUT_FUSE(got);
  EXPECT_EQ(*got, "");
}

// Where folders are numbered by their path, a folder that really moved is answered as moved with
// its size; an entry swapped in for the item is still caught and goes back, on both file systems.
TEST(OddFileSystems, AMoveIsToldFromASwapWhateverTheNumbers) {
  for (const bool path_numbered : {false, true}) {
    SCOPED_TRACE(path_numbered ? "folders numbered by path" : "no no-replace rename");
    testing::TempDir t;
    testing::OddFsOptions options;
    options.path_numbered_folders = path_numbered;
    auto got = on_odd_fs(t, options, [&](const std::string& mnt) {
      Findings f;
      {
        const std::string folder = mnt + "/build";
        fs::create_directories(folder + "/deep");
        std::ofstream(folder + "/deep/out.o") << std::string(100000, 'o');
        const std::uint64_t size = dir_totals(folder).size;
        auto moved = delete_to_trash({folder});
        f.expect(moved.ok() && *moved == size && size > 0,
                 "a folder that moved: " + (moved ? std::to_string(*moved) + " of " + std::to_string(size) : moved.error()));
        f.expect(read_all(trash_of(mnt) + "/files/build/deep/out.o").size() == 100000, "the folder did not arrive");
        f.expect(exists(trash_of(mnt) + "/info/build.trashinfo"), "the folder's record is missing");
      }
      for (const char kind : {'d', 'f'}) {
        const std::string name = std::string("swapped-") + kind;
        const std::string item = mnt + "/" + name;
        make(item, kind, "mine");
        testing::SeamHook hook([&](At at, std::string_view) {
          if (at != At::kBeforeRename) return;
          fs::rename(item, mnt + "/" + name + ".aside");
          make(item, kind, "another");
        });
        auto moved = delete_to_trash({item});
        f.expect(!moved && moved.error().ends_with("the item changed since it was checked"),
                 name + ": " + (moved ? std::string("moved") : moved.error()));
        f.expect(exists(item) && content_of(item, kind) == "another", name + ": the other entry did not go back");
        f.expect(content_of(mnt + "/" + name + ".aside", kind) == "mine", name + ": the item changed");
        f.expect(!exists(trash_of(mnt) + "/files/" + name), name + ": left in the Trash");
        f.expect(!exists(trash_of(mnt) + "/info/" + name + ".trashinfo"), name + ": its record stayed");
      }
      return f.text;
    });
    SKIP_WITHOUT_FUSE(got);
    EXPECT_EQ(*got, "");
  }
}

// Where folders are numbered by their path, a look-alike folder put in the item's place shows the
// number the item had when it was reached: the last check before the rename compares with the held
// folder as it is numbered now, so the look-alike is never renamed, even when the item's name is
// taken again right after and nothing could be put back.
TEST(OddFileSystems, ALookAlikeFolderIsNeverRenamedWhereNumbersFollowThePath) {
  testing::TempDir t;
  testing::OddFsOptions options;
  options.path_numbered_folders = true;
  auto got = on_odd_fs(t, options, [&](const std::string& mnt) {
    Findings f;
    const std::string item = mnt + "/build";
    make(item, 'd', "mine");
    testing::SeamHook hook([&](At at, std::string_view) {
      if (at == At::kRecordWritten) {
        fs::rename(item, item + ".aside");
        make(item, 'd', "look-alike");
      } else if (at == At::kAfterRename) {
        make(item, 'd', "third");
      }
    });
    auto moved = delete_to_trash({item});
    f.expect(!moved && moved.error().ends_with("the item changed since it was checked"),
             moved ? std::string("moved") : moved.error());
    f.expect(content_of(item, 'd') == "look-alike", "the look-alike is not in its place");
    f.expect(content_of(item + ".aside", 'd') == "mine", "the item changed");
    f.expect(!exists(trash_of(mnt) + "/files/build"), "something was renamed into the Trash");
    f.expect(!exists(trash_of(mnt) + "/info/build.trashinfo"), "a record stayed");
    return f.text;
  });
  SKIP_WITHOUT_FUSE(got);
  EXPECT_EQ(*got, "");
}

}  // namespace
}  // namespace zelvo
