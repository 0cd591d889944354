// The Trash mover against the tests' own Trash (support/test_trash.hpp).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <functional>
#include <vector>

#include "platform/mount_table.hpp"
#include "platform/removal/trash_mover.hpp"
#include "platform/removal/trash_info.hpp"
#include "support/private_mounts.hpp"
#include "support/seam_hook.hpp"
#include "support/refusals.hpp"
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
    ASSERT_TRUE(moved) << n << ": " << testing::shown(moved);
    EXPECT_FALSE(fs::exists(fs::symlink_status(t / n))) << n;
    EXPECT_EQ(read_all(testing::in_test_trash(n)), n);
    EXPECT_EQ(testing::trashed_from(n), base + "/" + n);
  }
  auto moved = move_to_trash(t / "folder/");
  ASSERT_TRUE(moved) << testing::shown(moved);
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
    ASSERT_TRUE(moved) << path << ": " << testing::shown(moved);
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
  EXPECT_TRUE(testing::shown(missing).starts_with("Could not move to the Trash: ")) << testing::shown(missing);
  EXPECT_GT(testing::shown(missing).size(), std::string("Could not move to the Trash: ").size());

  auto root = move_to_trash("/");
  ASSERT_FALSE(root);
  EXPECT_EQ(testing::shown(root), "Could not move to the Trash: the root folder is never moved");

  // Neither the Trash nor a folder that holds it can be moved into it: refused, left in place.
  ASSERT_TRUE(move_to_trash(t.write("makes-the-trash", "x")));
  const std::string trash = testing::test_trash_folder();
  for (std::string path : {trash, trash + "/files", fs::path(trash).parent_path().string()}) {
    auto refused = move_to_trash(path);
    ASSERT_FALSE(refused) << path;
    EXPECT_TRUE(testing::shown(refused).starts_with("Could not move to the Trash: ")) << testing::shown(refused);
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
  EXPECT_TRUE(testing::shown(moved).starts_with("Could not move to the Trash: ")) << testing::shown(moved);
  EXPECT_EQ(read_all(item), "precious");
}

// An item on another file system than the home Trash (a small one of the test's own) goes into
// that file system's own Trash folder, or is refused; either way it still exists.
TEST(LinuxTrash, AnItemOnAnotherFileSystemIsMovedOrKept) {
  testing::TempDir t;
  const std::string volume = t.mkdir("volume");
  auto got = testing::in_private_mounts([&]() -> std::string {
    if (!testing::mount_tmpfs(volume, "64k")) return "no tmpfs";
    const std::string item = volume + "/elsewhere.txt";
    { std::ofstream(item) << "elsewhere"; }
    const std::string volume_trash = volume + "/.Trash-" + std::to_string(::getuid()) + "/files/elsewhere.txt";
    auto moved = move_to_trash(item);
    if (moved) return fs::exists(volume_trash) ? "" : "moved, but not into the volume's own Trash";
    if (!testing::shown(moved).starts_with("Could not move to the Trash: ")) return "refused with: " + testing::shown(moved);
    return fs::exists(item) ? "" : "refused, and the item is gone";
  });
  if (!got) GTEST_SKIP() << "no mounts of the test's own here";
  EXPECT_EQ(*got, "");
}

// What a child process found wrong; gtest's own checks do not reach the parent from there.
struct Findings {
  std::string text;
  void expect(bool ok, const std::string& what) {
    if (!ok) text += what + "\n";
  }
};

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
  return out;
}

TEST(LinuxTrash, OnAFullDiskNothingMovesAndNoRecordIsLeft) {
  const std::string trash = testing::test_trash_folder();
  const std::string data = fs::path(trash).parent_path();
  auto got = testing::in_private_mounts([&] {
    Findings f;
    if (!testing::mount_tmpfs(data, "512k")) return std::string("cannot mount over the data folder");
    const std::string item = data + "/precious.bin";
    { std::ofstream(item, std::ios::binary) << std::string(100 * 1024, 'p'); }
    fs::create_directories(trash + "/files");
    fs::create_directories(trash + "/info");
    testing::fill_file_system(data);

    auto moved = move_to_trash(item);
    f.expect(!moved, "a move on a full disk answered success");
    if (!moved) {
      f.expect(testing::shown(moved) == "Could not move to the Trash: the restore record cannot be written: No space left on "
                                "device (os error 28)",
               "unexpected text: " + testing::shown(moved));
    }
    f.expect(fs::file_size(item) == 100 * 1024, "the item is not where it was");
    f.expect(names_in(trash + "/files").empty(), "something arrived in the Trash");
    f.expect(names_in(trash + "/info").empty(), "a restore record was left behind");

    // With room again the same item moves, its record whole.
    fs::remove(data + "/filler");
    auto again = move_to_trash(item);
    f.expect(again.ok(), "no move once there is room: " + (again ? std::string() : testing::shown(again)));
    f.expect(testing::trashed_from("precious.bin") == item, "the record does not name the item's place");
    return f.text;
  });
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts";
  EXPECT_EQ(*got, "");
}

TEST(LinuxTrash, AnItemOnAnotherFileSystemGoesToThatFileSystemsTrash) {
  testing::TempDir t;
  const std::string volume = t.mkdir("volume");
  const std::string uid = std::to_string(::getuid());
  const struct {
    const char* what;
    std::function<void()> prepare;
    std::string item;     // below the volume
    std::string trash;    // where its Trash is, below the volume
  } cases[] = {
      {"no Trash there yet", [] {}, "clip.mov", ".Trash-" + uid},
      {"deeper down", [&] { fs::create_directories(volume + "/a/b"); }, "a/b/clip.mov", ".Trash-" + uid},
      {"a shared sticky .Trash",
       [&] {
         fs::create_directory(volume + "/.Trash");
         fs::permissions(volume + "/.Trash", fs::perms::all | fs::perms::sticky_bit);
       },
       "clip.mov", ".Trash/" + uid},
      {"a .Trash without the sticky bit is passed over", [&] { fs::create_directory(volume + "/.Trash"); },
       "clip.mov", ".Trash-" + uid},
      {"a .Trash that is a link is passed over",
       [&] {
         fs::create_directory(volume + "/shared");
         fs::permissions(volume + "/shared", fs::perms::all | fs::perms::sticky_bit);
         fs::create_directory_symlink(volume + "/shared", volume + "/.Trash");
       },
       "clip.mov", ".Trash-" + uid},
  };
  auto got = testing::in_private_mounts([&] {
    Findings f;
    for (const auto& c : cases) {
      if (!testing::mount_tmpfs(volume, "1m")) return std::string("cannot mount the volume");
      c.prepare();
      const std::string item = volume + "/" + c.item;
      { std::ofstream(item) << "frames"; }
      auto moved = move_to_trash(item);
      const std::string name = fs::path(item).filename();
      const std::string trash = volume + "/" + c.trash;
      f.expect(moved.ok(), std::string(c.what) + ": " + (moved ? "" : testing::shown(moved)));
      f.expect(!fs::exists(item), std::string(c.what) + ": still in place");
      f.expect(fs::exists(trash + "/files/" + name), std::string(c.what) + ": not in " + trash);
      std::ifstream in(trash + "/info/" + name + ".trashinfo");
      std::stringstream record;
      record << in.rdbuf();
      // A mount's own Trash records the place relative to the mount's top folder.
      f.expect(record.str().find("\nPath=" + c.item + "\n") != std::string::npos,
               std::string(c.what) + ": record " + record.str());
      f.expect(!fs::exists(testing::in_test_trash(name)), std::string(c.what) + ": in the home Trash");
      ::umount(volume.c_str());
    }

    // A file system where no Trash can be made: the item stays, and the text says why.
    if (!testing::mount_tmpfs(volume, "1m")) return std::string("cannot mount the volume");
    { std::ofstream(volume + "/kept.txt") << "kept"; }
    ::mount(nullptr, volume.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
    auto refused = move_to_trash(volume + "/kept.txt");
    f.expect(!refused, "a move on a read-only file system answered success");
    if (!refused) {
      f.expect(testing::shown(refused).starts_with("Could not move to the Trash: no Trash folder can be made on the file "
                                           "system that holds the item (" + volume + "/.Trash-" + uid + "): "),
               "unexpected text: " + testing::shown(refused));
    }
    f.expect(fs::exists(volume + "/kept.txt"), "the item on the read-only file system is gone");
    ::umount(volume.c_str());
    return f.text;
  });
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts";
  EXPECT_EQ(*got, "");
}

TEST(LinuxTrash, WhatIsAlreadyInATrashIsRefusedAndStays) {
  testing::TempDir t;
  ASSERT_TRUE(move_to_trash(t.write("once.txt", "once")));
  const std::string record = testing::test_trash_folder() + "/info/once.txt.trashinfo";
  const std::string uid = std::to_string(::getuid());
  for (std::string path : {testing::in_test_trash("once.txt"), t.write(".Trash-" + uid + "/files/a.txt", "a"),
                           t.write(".Trash/" + uid + "/files/b.txt", "b"), t.mkdir(".Trash-" + uid + "/info")}) {
    auto refused = move_to_trash(path);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(testing::shown(refused), "Could not move to the Trash: it is already in the Trash") << path;
    EXPECT_TRUE(fs::exists(path)) << path;
  }
  EXPECT_TRUE(fs::exists(record)) << "its way back is kept";
}

TEST(LinuxTrash, AFolderSwappedForALinkAfterTheReachIsNotFollowed) {
  testing::TempDir t;
  const std::string item = t.write("Apps/Tool.app/Contents/binary", "tool");
  const std::string decoy = t.write("Documents/Apps/Tool.app/thesis.txt", "years of work");
  auto held = reach_item(t / "Apps/Tool.app");
  ASSERT_TRUE(held) << testing::shown(held);
  fs::rename(t / "Apps", t / "Apps.moved");
  fs::create_directory_symlink(t / "Documents/Apps", t / "Apps");

  // The held folder is not where the item was reached any more: a record naming Apps/Tool.app
  // would put it back into the documents, so nothing moves.
  auto moved = move_to_trash(*held);
  ASSERT_FALSE(moved);
  EXPECT_EQ(testing::shown(moved), "Could not move to the Trash: the item moved since it was checked");
  EXPECT_EQ(read_all(decoy), "years of work");
  EXPECT_EQ(read_all(t / "Apps.moved/Tool.app/Contents/binary"), "tool");
  EXPECT_FALSE(fs::exists(testing::in_test_trash("Tool.app")));
  EXPECT_FALSE(fs::exists(testing::test_trash_folder() + "/info/Tool.app.trashinfo"));
}

TEST(LinuxTrash, AnEntryReplacedAfterTheReachIsNotMoved) {
  testing::TempDir t;
  const std::string item = t.write("report.txt", "mine");
  auto held = reach_item(item);
  ASSERT_TRUE(held) << testing::shown(held);
  fs::rename(item, t / "report.old");
  { std::ofstream(item) << "another"; }
  auto moved = move_to_trash(*held);
  ASSERT_FALSE(moved);
  EXPECT_EQ(testing::shown(moved), "Could not move to the Trash: the item changed since it was checked");
  EXPECT_EQ(read_all(item), "another");
}

TEST(LinuxTrash, NamesTheTrashAlreadyHoldsAreNeverReplaced) {
  testing::TempDir t;
  const std::string long_name = std::string(232, 'l') + "\xC3\xA9" + std::string(16, 'm');
  const std::string odd = "bad\xFFname";
  ASSERT_TRUE(move_to_trash(t.write("a/same.txt", "first")));
  // A leftover without a record: the next item of that name must not land on it.
  { std::ofstream(testing::in_test_trash("same.txt.2")) << "leftover"; }
  ASSERT_TRUE(move_to_trash(t.write("b/same.txt", "second")));
  ASSERT_TRUE(move_to_trash(t.write(long_name, "long")));
  ASSERT_TRUE(move_to_trash(t.write(odd, "odd")));

  EXPECT_EQ(read_all(testing::in_test_trash("same.txt")), "first");
  // The second item's try at the taken name neither replaced the first one's record nor left one
  // of its own beside the leftover.
  EXPECT_EQ(testing::trashed_from("same.txt"), real(t / "a") + "/same.txt");
  EXPECT_FALSE(fs::exists(testing::test_trash_folder() + "/info/same.txt.2.trashinfo"));
  EXPECT_EQ(read_all(testing::in_test_trash("same.txt.2")), "leftover");
  EXPECT_EQ(read_all(testing::in_test_trash("same.txt.3")), "second");
  EXPECT_EQ(testing::trashed_from("same.txt.3"), real(t / "b") + "/same.txt");
  const std::string shortened = trash_entry_name(long_name, 1);
  EXPECT_LT(shortened.size(), long_name.size());
  EXPECT_EQ(read_all(testing::in_test_trash(shortened)), "long");
  EXPECT_EQ(testing::trashed_from(shortened), real(t.path()) + "/" + long_name);
  EXPECT_EQ(testing::trashed_from(odd), real(t.path()) + "/" + odd);
  struct stat st {};
  ASSERT_EQ(::stat((testing::test_trash_folder() + "/info/" + odd + ".trashinfo").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LinuxTrash, AnEntrySwappedInBeforeTheRenameGoesBackAndTheMoveFails) {
  using At = testing::SeamHook::At;
  const struct {
    const char* what;
    bool name_taken_again;  // another entry takes the name while the swapped one is in the Trash
  } cases[] = {{"its old name is free", false}, {"its old name was taken again", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir t;
    const std::string name = std::string("swapped-") + (c.name_taken_again ? "taken" : "free") + ".txt";
    const std::string item = t.write(name, "mine");
    auto held = reach_item(item);
    ASSERT_TRUE(held) << testing::shown(held);
    testing::SeamHook hook([&](At at, std::string_view) {
      if (at == At::kBeforeRename) {
        fs::rename(item, t / "mine.aside");
        std::ofstream(item) << "another";
      } else if (at == At::kAfterRename && c.name_taken_again) {
        std::ofstream(item) << "third";
      }
    });
    auto moved = move_to_trash(*held);
    ASSERT_FALSE(moved);
    EXPECT_EQ(testing::shown(moved), "Could not move to the Trash: the item changed since it was checked");
    EXPECT_EQ(read_all(t / "mine.aside"), "mine");
    if (c.name_taken_again) {
      // No way back: the entry stays in the Trash with the record that can put it back.
      EXPECT_EQ(read_all(item), "third");
      EXPECT_EQ(read_all(testing::in_test_trash(name)), "another");
      EXPECT_EQ(testing::trashed_from(name), real(t.path()) + "/" + name);
    } else {
      EXPECT_EQ(read_all(item), "another");
      EXPECT_FALSE(fs::exists(fs::symlink_status(testing::in_test_trash(name))));
      EXPECT_FALSE(fs::exists(testing::test_trash_folder() + "/info/" + name + ".trashinfo"));
    }
  }
}

TEST(LinuxTrash, AFolderSwappedForALinkWhileItIsReachedFailsTheReach) {
  using At = testing::SeamHook::At;
  testing::TempDir t;
  t.write("Apps/Tool.app/Contents/binary", "tool");
  const std::string decoy = t.write("Documents/Apps/Tool.app/thesis.txt", "years of work");
  const std::string apps = real(t.path()) + "/Apps";
  testing::SeamHook hook([&](At at, std::string_view so_far) {
    if (at != At::kReachFolder || so_far != apps) return;
    fs::rename(t / "Apps", t / "Apps.moved");
    fs::create_directory_symlink(t / "Documents/Apps", t / "Apps");
  });
  auto moved = move_to_trash(t / "Apps/Tool.app");
  ASSERT_FALSE(moved);
  EXPECT_EQ(testing::shown(moved), "Could not move to the Trash: the folder that holds the item changed while it was reached");
  EXPECT_EQ(read_all(decoy), "years of work");
  EXPECT_TRUE(fs::exists(t / "Apps.moved/Tool.app/Contents/binary"));
}

TEST(LinuxTrash, AFolderThatHoldsAMountIsRefusedBeforeAnythingMoves) {
  testing::TempDir t;
  const std::string base = real(t.path());
  t.write("docs/notes.txt", "notes");
  t.mkdir("docs/usb");
  t.mkdir("docs/deeper/disk");
  auto got = testing::in_private_mounts([&] {
    Findings f;
    if (!testing::mount_tmpfs(base + "/docs/usb", "8m") || !testing::mount_tmpfs(base + "/docs/deeper/disk", "1m")) {
      return std::string("cannot mount");
    }
    { std::ofstream(base + "/docs/usb/data.bin") << std::string(1 << 20, 'u'); }
    const struct {
      std::string item;
      std::string text;
    } cases[] = {
        {base + "/docs", "it holds the mounted file system at " + base + "/docs/usb; unmount it first"},
        {base + "/docs/deeper", "it holds the mounted file system at " + base + "/docs/deeper/disk; unmount it first"},
        {base + "/docs/usb", "the item is in use as a mount point"},
    };
    for (const auto& c : cases) {
      auto moved = move_to_trash(c.item);
      f.expect(!moved, c.item + ": moved");
      if (!moved) f.expect(testing::shown(moved) == "Could not move to the Trash: " + c.text, "unexpected text: " + testing::shown(moved));
      f.expect(fs::exists(c.item), c.item + ": not in its place");
    }
    f.expect(fs::file_size(base + "/docs/usb/data.bin") == 1u << 20, "the other disk's file changed");
    f.expect(!fs::exists(testing::in_test_trash("docs")), "something arrived in the Trash");
    // A folder beside the mount, holding none, still moves.
    auto notes = move_to_trash(base + "/docs/notes.txt");
    f.expect(notes.ok(), "a file beside the mount was refused");
    return f.text;
  });
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts";
  EXPECT_EQ(*got, "");
}

TEST(LinuxTrash, TrashFoldersThatCannotBeUsedAreNamed) {
  testing::TempDir t;
  const std::string volume = t.mkdir("volume");
  const std::string uid = std::to_string(::getuid());
  const std::string own = volume + "/.Trash-" + uid;
  const struct {
    const char* what;
    std::function<void()> prepare;
    std::string text;  // after the lead-in
    bool needs_root;
  } cases[] = {
      {".Trash-<uid> is a link",
       [&] {
         fs::create_directory(volume + "/elsewhere");
         fs::create_directory_symlink(volume + "/elsewhere", own);
       },
       "no Trash folder can be made on the file system that holds the item (" + own + "): it is a symbolic link",
       false},
      {"files/ is a link",
       [&] {
         fs::create_directories(volume + "/elsewhere");
         fs::create_directory(own);
         fs::create_directory_symlink(volume + "/elsewhere", own + "/files");
       },
       "the Trash folder " + own + " cannot be used: " + own + "/files: it is a symbolic link", false},
      {"info/ is a link",
       [&] {
         fs::create_directories(volume + "/elsewhere");
         fs::create_directories(own + "/files");
         fs::create_directory_symlink(volume + "/elsewhere", own + "/info");
       },
       "the Trash folder " + own + " cannot be used: " + own + "/info: it is a symbolic link", false},
      {"the shared one refused and the own one failing: both",
       [&] {
         fs::create_directories(volume + "/elsewhere");
         fs::create_directory(volume + "/.Trash");
         fs::permissions(volume + "/.Trash", fs::perms::all | fs::perms::sticky_bit);
         fs::create_directory_symlink(volume + "/elsewhere", volume + "/.Trash/" + uid);
         fs::create_directory_symlink(volume + "/elsewhere", own);
       },
       "no Trash folder can be made on the file system that holds the item (" + own +
           "): it is a symbolic link; the shared Trash was refused too: " + volume + "/.Trash/" + uid +
           ": it is a symbolic link",
       false},
      {"another user's folder",
       [&] {
         fs::create_directory(own);
         (void)::chown(own.c_str(), ::getuid() + 4242, ::getgid());
       },
       "no Trash folder can be made on the file system that holds the item (" + own + "): it belongs to another user",
       true},
  };
  auto got = testing::in_private_mounts([&] {
    Findings f;
    for (const auto& c : cases) {
      if (c.needs_root && ::geteuid() != 0) continue;
      if (!testing::mount_tmpfs(volume, "1m")) return std::string("cannot mount the volume");
      c.prepare();
      const std::string item = volume + "/clip.mov";
      { std::ofstream(item) << "frames"; }
      auto moved = move_to_trash(item);
      f.expect(!moved, std::string(c.what) + ": moved");
      if (!moved) {
        f.expect(testing::shown(moved) == "Could not move to the Trash: " + c.text, std::string(c.what) + ": " + testing::shown(moved));
      }
      f.expect(fs::exists(item), std::string(c.what) + ": not in its place");
      f.expect(!fs::exists(volume + "/elsewhere/clip.mov") && !fs::exists(own + "/files/clip.mov"),
               std::string(c.what) + ": moved into a folder it must not use");
      ::umount(volume.c_str());
    }
    return f.text;
  });
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts";
  EXPECT_EQ(*got, "");
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

bool has_record(const std::string& name) {
  return fs::exists(testing::test_trash_folder() + "/info/" + name + ".trashinfo");
}

// A second mover (another window, or another command of this one) moved a folder above the held
// item, or the folder was renamed, after the item was reached: the item is no longer where its
// record would say it was.
TEST(LinuxTrash, AnItemNoLongerWhereItWasReachedIsRefused) {
  using At = testing::SeamHook::At;
  const auto second_mover = [](const testing::TempDir& t) { ASSERT_TRUE(move_to_trash(t / "nest/a")); };
  const auto renamed = [](const testing::TempDir& t) { fs::rename(t / "nest", t / "Archive"); };
  const struct {
    const char* what;
    At at;  // the record is in place, or the last checks are done and the rename comes next
    std::function<void(const testing::TempDir&)> meanwhile;
    std::string stays;  // where the item is afterwards; "" for inside the folder the second mover moved
  } cases[] = {
      {"a second mover took the folder above it to the Trash", At::kRecordWritten, second_mover, ""},
      {"the folder above it was renamed", At::kRecordWritten, renamed, "Archive/a/b/data.bin"},
      {"the folder above it was renamed and another made in its place", At::kRecordWritten,
       [](const testing::TempDir& t) {
         fs::rename(t / "nest", t / "Archive");
         fs::create_directories(t / "nest/a");
       },
       "Archive/a/b/data.bin"},
      // After the last checks: the item moves, is found to have come from elsewhere, and goes back.
      {"a second mover, right before the rename", At::kBeforeRename, second_mover, ""},
      {"renamed right before the rename", At::kBeforeRename, renamed, "Archive/a/b/data.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir t;
    t.write("nest/a/b/data.bin", std::string(4096, 'b'));
    auto held = reach_item(t / "nest/a/b");
    ASSERT_TRUE(held) << testing::shown(held);
    bool once = false;
    testing::SeamHook hook([&](At at, std::string_view what) {
      if (at == c.at && what == held->path() && !once) {
        once = true;
        c.meanwhile(t);
      } else if (at == At::kAfterRename && c.at == At::kRecordWritten) {
        // Renamed although the checks before the rename should have refused it: its way back is
        // taken, so it would stay in the Trash under a record naming a place it never was.
        std::ofstream(real("/proc/self/fd/" + std::to_string(held->folder())) + "/b") << "taken";
      }
    });
    auto moved = move_to_trash(*held);
    ASSERT_FALSE(moved);
    EXPECT_EQ(testing::shown(moved), "Could not move to the Trash: the item moved since it was checked");
    EXPECT_FALSE(has_record("b")) << "a record of an item that never moved";
    EXPECT_FALSE(fs::exists(testing::in_test_trash("b")));
    if (!c.stays.empty()) EXPECT_TRUE(fs::exists(t / c.stays));
    if (c.stays.empty()) EXPECT_TRUE(fs::exists(testing::in_test_trash("a/b/data.bin")));
    fs::remove_all(testing::in_test_trash("a"));
    fs::remove(testing::test_trash_folder() + "/info/a.trashinfo");
  }
}

// What changes between the record and the rename: the last checks there catch it, and the record
// goes again.
TEST(LinuxTrash, ChangesAfterTheRecordIsWrittenAreCaughtBeforeTheRename) {
  using At = testing::SeamHook::At;
  testing::TempDir t;
  const std::string base = real(t.path());
  t.write("docs/notes.txt", "notes");
  t.mkdir("docs/usb");
  t.write("swapped.txt", "mine");
  auto got = testing::in_private_mounts([&] {
    Findings f;
    // A folder that comes to hold a mount after it was reached (and the table was read for it).
    {
      auto held = reach_item(base + "/docs");
      if (!held) return "no reach: " + testing::shown(held);
      testing::SeamHook hook([&](At at, std::string_view) {
        if (at == At::kRecordWritten) testing::mount_tmpfs(base + "/docs/usb", "1m");
      });
      auto moved = move_to_trash(*held);
      f.expect(!moved, "a folder holding a mount moved");
      if (!moved) {
        f.expect(testing::shown(moved) == "Could not move to the Trash: it holds the mounted file system at " + base +
                                      "/docs/usb; unmount it first",
                 "unexpected text: " + testing::shown(moved));
      }
      f.expect(fs::exists(base + "/docs/notes.txt"), "the folder is not in its place");
      f.expect(!has_record("docs"), "the record of the refused folder stayed");
    }
    // An entry swapped in for the item: never renamed, so nothing of it reaches the Trash even
    // where it could not be put back.
    {
      auto held = reach_item(base + "/swapped.txt");
      if (!held) return "no reach: " + testing::shown(held);
      testing::SeamHook hook([&](At at, std::string_view) {
        if (at == At::kRecordWritten) {
          fs::rename(base + "/swapped.txt", base + "/mine.aside");
          std::ofstream(base + "/swapped.txt") << "another";
        } else if (at == At::kAfterRename) {
          std::ofstream(base + "/swapped.txt") << "third";
        }
      });
      auto moved = move_to_trash(*held);
      f.expect(!moved, "a swapped entry moved");
      if (!moved) {
        f.expect(testing::shown(moved) == "Could not move to the Trash: the item changed since it was checked",
                 "unexpected text: " + testing::shown(moved));
      }
      f.expect(read_all(base + "/swapped.txt") == "another", "the entry in the item's place was moved");
      f.expect(!fs::exists(testing::in_test_trash("swapped.txt")), "the swapped entry reached the Trash");
      f.expect(!has_record("swapped.txt"), "the record of the refused item stayed");
    }
    return f.text;
  });
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts";
  EXPECT_EQ(*got, "");
}

// A mount that lands inside a folder after the last check before the rename, or on it in the
// Trash right after, would travel into the Trash with it, and emptying the Trash would delete
// that file system's files: what arrived goes back and the move names the mount.
TEST(LinuxTrash, AMountThatLandsAtTheRenameGoesBackWithTheItem) {
  using At = testing::SeamHook::At;
  testing::TempDir t;
  const std::string base = real(t.path());
  auto got = testing::in_private_mounts([&] {
    Findings f;
    const struct {
      At at;
      std::string mount_at;  // where the mount lands at that moment
    } cases[] = {
        {At::kBeforeRename, base + "/proj/sub"},
        {At::kAfterRename, testing::in_test_trash("proj") + "/sub"},
    };
    for (const auto& c : cases) {
      fs::create_directories(base + "/proj/sub");
      { std::ofstream(base + "/proj/notes.txt") << "notes"; }
      testing::SeamHook hook([&](At at, std::string_view) {
        if (at != c.at) return;
        if (!testing::mount_tmpfs(c.mount_at, "1m")) return;
        std::ofstream(c.mount_at + "/other-disk.txt") << "another file system's file";
      });
      auto moved = move_to_trash(base + "/proj");
      f.expect(!moved, c.mount_at + ": a folder holding a mount moved");
      if (!moved) {
        f.expect(moved.failure().kind == Refused::holds_mount, c.mount_at + ": refused for another kind");
        f.expect(testing::shown(moved) == "Could not move to the Trash: it holds the mounted file system at " + base +
                                             "/proj/sub; unmount it first",
                 c.mount_at + ": unexpected text: " + testing::shown(moved));
      }
      f.expect(read_all(base + "/proj/sub/other-disk.txt") == "another file system's file",
               c.mount_at + ": the mount is not back in its place");
      f.expect(!fs::exists(testing::in_test_trash("proj")), c.mount_at + ": the folder stayed in the Trash");
      f.expect(!has_record("proj"), c.mount_at + ": the record stayed");
      ::umount2((base + "/proj/sub").c_str(), MNT_DETACH);
      fs::remove_all(base + "/proj");
    }
    return f.text;
  });
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts";
  EXPECT_EQ(*got, "");
}

// A rename that stays inside one mount can still be refused with EXDEV: an overlay cannot rename
// a folder of its lower layer. That is said as it is, and no Trash is left made for nothing.
TEST(LinuxTrash, AnOverlaysLowerFolderIsRefusedForWhatItIsAndLeavesNoTrash) {
  testing::TempDir t;
  const std::string base = real(t.path());
  t.write("lower/build/out.o", "object");
  t.write("lower/readme.txt", "read me");
  t.mkdir("upper");
  t.mkdir("work");
  t.mkdir("merged");
  auto got = testing::in_private_mounts([&]() -> std::string {
    const std::string options = "lowerdir=" + base + "/lower,upperdir=" + base + "/upper,workdir=" + base + "/work";
    if (::mount("overlay", (base + "/merged").c_str(), "overlay", 0, options.c_str()) != 0) return "\x02";
    Findings f;
    const std::string own_trash = base + "/merged/.Trash-" + std::to_string(::getuid());
    auto folder = move_to_trash(base + "/merged/build");
    f.expect(!folder, "the lower folder moved");
    if (!folder) {
      f.expect(folder.failure().kind == Refused::cannot_make, "refused for another kind");
      f.expect(testing::shown(folder).find("overlay cannot rename a folder of its lower layer") != std::string::npos,
               "unexpected text: " + testing::shown(folder));
    }
    f.expect(fs::exists(base + "/merged/build/out.o"), "the folder is not in its place");
    f.expect(!fs::exists(own_trash), "a Trash was left made for nothing");
    // A file of the lower layer is copied up by the overlay itself, and moves.
    auto file = move_to_trash(base + "/merged/readme.txt");
    f.expect(file.ok(), "a lower file was refused: " + testing::shown(file));
    f.expect(read_all(own_trash + "/files/readme.txt") == "read me", "the file is not in the overlay's Trash");
    ::umount2((base + "/merged").c_str(), MNT_DETACH);
    return f.text;
  });
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts";
  if (*got == "\x02") GTEST_SKIP() << "this machine mounts no overlay";
  EXPECT_EQ(*got, "");
}

// The kernel marks the mount table changed for mounts and unmounts, not for a folder renamed with
// a mount inside: the kept table's places are looked at again, or the folder would move mount
// and all.
TEST(LinuxTrash, AFolderRenamedWithAMountInsideStillHoldsIt) {
  testing::TempDir t;
  const std::string base = real(t.path());
  t.mkdir("before/disk");
  t.write("first/read-the-table.txt", "a folder's move reads the table");
  auto got = testing::in_private_mounts([&] {
    Findings f;
    if (!testing::mount_tmpfs(base + "/before/disk", "1m")) return std::string("cannot mount");
    auto first = move_to_trash(base + "/first");
    f.expect(first.ok(), "the first folder did not move");
    fs::rename(base + "/before", base + "/after");
    auto moved = move_to_trash(base + "/after");
    f.expect(!moved, "a renamed folder holding a mount moved");
    if (!moved) {
      f.expect(testing::shown(moved) == "Could not move to the Trash: it holds the mounted file system at " + base +
                                            "/after/disk; unmount it first",
               "unexpected text: " + testing::shown(moved));
    }
    f.expect(fs::exists(base + "/after/disk"), "the folder is not in its place");
    ::umount2((base + "/after/disk").c_str(), MNT_DETACH);
    return f.text;
  });
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts";
  EXPECT_EQ(*got, "");
}

// The table this process kept was read before it forked into a mount namespace of its own, where
// a mount lands: the child reads its own table, or the folder would move mount and all.
TEST(LinuxTrash, AChildInAnotherMountNamespaceReadsItsOwnTable) {
  testing::TempDir t;
  const std::string base = real(t.path());
  t.write("first/read-the-table.txt", "a folder's move reads the table");
  t.mkdir("docs/usb");
  ASSERT_TRUE(move_to_trash(base + "/first").ok());
  auto got = testing::in_private_mounts([&] {
    Findings f;
    if (!testing::mount_tmpfs(base + "/docs/usb", "1m")) return std::string("cannot mount");
    auto moved = move_to_trash(base + "/docs");
    f.expect(!moved, "a folder holding a mount moved");
    if (!moved) f.expect(moved.failure().kind == Refused::holds_mount, "unexpected text: " + testing::shown(moved));
    f.expect(fs::exists(base + "/docs/usb"), "the folder is not in its place");
    ::umount2((base + "/docs/usb").c_str(), MNT_DETACH);
    return f.text;
  });
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts";
  EXPECT_EQ(*got, "");
}

TEST(LinuxTrash, AMountTableNotReadWholeRefusesAFolder) {
  testing::TempDir t;
  t.write("folder/file.txt", "x");
  const std::string file = t.write("file.txt", "x");
  limit_mount_table_for_tests(1024);
  auto folder = move_to_trash(t / "folder");
  auto plain = move_to_trash(file);
  limit_mount_table_for_tests(kMountTableLimit);
  ASSERT_FALSE(folder);
  EXPECT_EQ(testing::shown(folder),
            "Could not move to the Trash: the mount table could not be read whole (it is larger than 1024 bytes)");
  EXPECT_TRUE(fs::exists(t / "folder/file.txt"));
  // What is not a folder holds no mount: the table is not needed for it.
  EXPECT_TRUE(plain) << testing::shown(plain);
}

// Without a Trash folder yet, on a file system that cannot take one: the reason the folders could
// not be made, not that the Trash cannot be opened.
TEST(LinuxTrash, ATrashThatCannotBeMadeSaysWhy) {
  const std::string trash = testing::test_trash_folder();
  const std::string data = fs::path(trash).parent_path();
  auto got = testing::in_private_mounts([&] {
    Findings f;
    const struct {
      const char* what;
      unsigned long flags;
      std::string reason;
    } cases[] = {
        {"full", 0, "No space left on device (os error 28)"},
        {"read-only", MS_RDONLY, "Read-only file system (os error 30)"},
    };
    for (const auto& c : cases) {
      // Folders take no space on a tmpfs, only an inode each: it is out of both.
      if (!testing::mount_tmpfs(data, "512k,nr_inodes=64")) return std::string("cannot mount over the data folder");
      const std::string item = data + "/precious.bin";
      { std::ofstream(item, std::ios::binary) << std::string(8192, 'p'); }
      if (c.flags == 0) {
        testing::fill_file_system(data);
        for (int i = 0; std::ofstream(data + "/empty-" + std::to_string(i)); ++i) {
        }
      }
      if (c.flags != 0 && ::mount(nullptr, data.c_str(), nullptr, MS_REMOUNT | c.flags, nullptr) != 0) {
        return std::string("cannot remount");
      }
      auto moved = move_to_trash(item);
      f.expect(!moved, std::string(c.what) + ": moved");
      if (!moved) {
        f.expect(testing::shown(moved) == "Could not move to the Trash: the Trash folder " + trash + " cannot be made: " + c.reason,
                 std::string(c.what) + ": unexpected text: " + testing::shown(moved));
      }
      f.expect(fs::exists(item), std::string(c.what) + ": the item is not where it was");
      ::umount2(data.c_str(), MNT_DETACH);
    }
    return f.text;
  });
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts";
  EXPECT_EQ(*got, "");
}

// Killed while its record is being written, a move leaves no record that is not whole.
TEST(LinuxTrash, ARecordIsWholeOrAbsentWhenTheMoveIsKilled) {
  using At = testing::SeamHook::At;
  testing::TempDir t;
  const std::string item = t.write("killed.txt", "x");
  ASSERT_TRUE(move_to_trash(t.write("first.txt", "x")));  // the Trash's folders exist
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    testing::SeamHook hook([](At at, std::string_view) {
      if (at == At::kWritingRecord) ::kill(::getpid(), SIGKILL);
    });
    (void)move_to_trash(item);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the move never came to its record";
  for (const auto& e : fs::directory_iterator(testing::test_trash_folder() + "/info")) {
    const std::string name = e.path().filename();
    if (!name.ends_with(".trashinfo")) continue;
    EXPECT_TRUE(read_all(e.path()).starts_with("[Trash Info]\nPath=")) << name << " is not whole";
  }
  EXPECT_FALSE(has_record("killed.txt"));
  EXPECT_TRUE(fs::exists(item));
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

// Without /proc an unnamed record cannot be linked into place: it is written under a temporary
// name instead, and no such name is left behind.
TEST(LinuxTrash, WithoutProcTheRecordIsStillWholeAndNothingIsLeft) {
  testing::TempDir t;
  const std::string item = t.write("no-proc.txt", "x");
  ASSERT_TRUE(move_to_trash(t.write("first.txt", "x")));  // the Trash's folders exist
  auto got = testing::in_private_mounts([&] {
    Findings f;
    if (::umount2("/proc", MNT_DETACH) != 0) return std::string("cannot unmount /proc");
    auto moved = move_to_trash(item);
    f.expect(moved.ok(), "not moved: " + (moved ? std::string() : testing::shown(moved)));
    f.expect(testing::trashed_from("no-proc.txt") == real(t.path()) + "/no-proc.txt", "no whole record");
    for (const auto& name : names_in(testing::test_trash_folder() + "/info")) {
      f.expect(name.ends_with(".trashinfo"), "left in info/: " + name);
    }
    return f.text;
  });
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts";
  EXPECT_EQ(*got, "");
}

// Without /proc the record is written under a temporary name. That name is no other process's
// (one of the same number in another pid namespace leaves its own temporary records alone), and
// naming the record never replaces one that another writer put there meanwhile.
TEST(LinuxTrash, WithoutProcTheTemporaryRecordTouchesNoOtherRecord) {
  using At = testing::SeamHook::At;
  testing::TempDir t;
  const std::string item = t.write("claimed.txt", "ours");
  ASSERT_TRUE(move_to_trash(t.write("first.txt", "x")));  // the Trash's folders exist
  const std::string info = testing::test_trash_folder() + "/info";
  const std::string theirs = "[Trash Info]\nPath=/elsewhere/claimed.txt\nDeletionDate=2026-01-01T00:00:00\n";
  auto got = testing::in_private_mounts([&] {
    Findings f;
    if (::umount2("/proc", MNT_DETACH) != 0) return std::string("cannot unmount /proc");
    // Temporary records of a live process that has this process's number in its own namespace.
    std::vector<std::string> live;
    for (int i = 0; i < 256; ++i) {
      live.push_back(".record-" + std::to_string(::getpid()) + "-" + std::to_string(i) + ".part");
      std::ofstream(info + "/" + live.back()) << "being written";
    }
    // Another writer claims the name while our record is being written.
    testing::SeamHook hook([&](At at, std::string_view name) {
      if (at != At::kWritingRecord || name != "claimed.txt.trashinfo") return;
      const int fd = ::open((info + "/claimed.txt.trashinfo").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        f.expect(::write(fd, theirs.data(), theirs.size()) == static_cast<ssize_t>(theirs.size()), "not written");
        ::close(fd);
      }
    });
    auto moved = move_to_trash(item);
    f.expect(moved.ok(), "not moved: " + (moved ? std::string() : testing::shown(moved)));
    f.expect(read_all(info + "/claimed.txt.trashinfo") == theirs, "the other writer's record was replaced");
    f.expect(read_all(testing::in_test_trash("claimed.txt.2")) == "ours", "not moved under the next name");
    f.expect(testing::trashed_from("claimed.txt.2") == real(t.path()) + "/claimed.txt", "no whole record");
    for (const auto& name : live) {
      f.expect(read_all(info + "/" + name) == "being written", "another process's temporary record went: " + name);
      ::unlink((info + "/" + name).c_str());
    }
    for (const auto& name : names_in(info)) f.expect(name.ends_with(".trashinfo"), "left in info/: " + name);
    return f.text;
  });
  ::unlink((info + "/claimed.txt.trashinfo").c_str());
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts";
  EXPECT_EQ(*got, "");
}

// However many items of one name the Trash holds, one more finds the next free name at once.
TEST(LinuxTrash, TenThousandItemsOfOneNameLeaveTheNextNameFree) {
  testing::TempDir t;
  ASSERT_TRUE(move_to_trash(t.write("many.txt", "1")));
  const std::string info = testing::test_trash_folder() + "/info";
  for (unsigned n = 2; n <= 10000; ++n) {
    std::ofstream(info + "/" + trash_entry_name("many.txt", n) + ".trashinfo") << "[Trash Info]\n";
  }
  const std::string item = t.write("again/many.txt", "10001");
  auto moved = move_to_trash(item);
  EXPECT_TRUE(moved) << (moved ? std::string() : testing::shown(moved));
  EXPECT_EQ(read_all(testing::in_test_trash("many.txt.10001")), "10001");
  EXPECT_EQ(testing::trashed_from("many.txt.10001"), real(t / "again") + "/many.txt");
  for (unsigned n = 2; n <= 10000; ++n) ::unlink((info + "/" + trash_entry_name("many.txt", n) + ".trashinfo").c_str());
}

// Runs `argv` to its end, its output dropped; true when it exited 0.
bool ran(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const bool started = ::posix_spawnp(&pid, args[0], &quiet, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&quiet);
  int status = 0;
  return started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// On FAT (through its FUSE driver: no links, no rename flags) a record's name is claimed by an
// empty file that the whole record then replaces: only while the name still holds that file.
TEST(LinuxTrash, OnFatARecordReplacesOnlyTheEmptyFileThatClaimedItsName) {
  using At = testing::SeamHook::At;
  testing::TempDir t;
  const std::string dir = fs::canonical(t.path()).string();
  const std::string theirs = "[Trash Info]\nPath=elsewhere/claimed.bin\nDeletionDate=2026-01-01T00:00:00\n";
  auto got = testing::in_private_mounts([&] {
    const std::string image = dir + "/fat.img", mnt = dir + "/fat";
    ::mkdir(mnt.c_str(), 0755);
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return std::string("\x02no /dev/fuse");
    { std::ofstream(image).close(); }
    if (::truncate(image.c_str(), 32 << 20) != 0 || !ran({"mkfs.vfat", image})) return std::string("\x02no mkfs.vfat");
    if (!ran({"fusefat", "-o", "rw+", image, mnt})) return std::string("\x02fusefat cannot mount here");
    Findings f;
    const std::string info = mnt + "/.Trash-" + std::to_string(::getuid()) + "/info";
    {
      // Another writer puts its own record in place of the claim, just before the record replaces it.
      testing::SeamHook hook([&](At at, std::string_view name) {
        if (at != At::kRecordNameClaimed || name != "claimed.bin.trashinfo") return;
        const std::string path = info + "/claimed.bin.trashinfo";
        ::unlink(path.c_str());
        std::ofstream(path) << theirs;
      });
      { std::ofstream(mnt + "/claimed.bin") << "ours"; }
      auto moved = move_to_trash(mnt + "/claimed.bin");
      f.expect(moved.ok(), "not moved: " + (moved ? std::string() : testing::shown(moved)));
    }
    f.expect(read_all(info + "/claimed.bin.trashinfo") == theirs, "the other writer's record was replaced");
    f.expect(read_all(mnt + "/.Trash-" + std::to_string(::getuid()) + "/files/claimed.bin.2") == "ours",
             "not moved under the next name");
    f.expect(read_all(info + "/claimed.bin.2.trashinfo").starts_with("[Trash Info]\nPath=claimed.bin\n"),
             "no whole record for the next name");
    for (const auto& name : names_in(info)) f.expect(name.ends_with(".trashinfo"), "left in info/: " + name);
    ::umount2(mnt.c_str(), MNT_DETACH);
    return f.text;
  });
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts";
  if (got->starts_with('\x02')) GTEST_SKIP() << got->substr(1);
  EXPECT_EQ(*got, "");
}

}  // namespace
}  // namespace zelvo
