// Moving lists of items, against the tests' own Trash (support/test_trash.hpp). On macOS the moves
// would go through the Finder to the user's real Trash, so these run where our own mover is the backend.
#include <gtest/gtest.h>

#if !defined(__APPLE__)

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "commands/dispatch.hpp"
#include "disk/delete_to_trash.hpp"
#include "disk/tree.hpp"
#include "platform/removal/trash_mover.hpp"
#include "support/answers.hpp"
#include "support/child_output.hpp"
#include "support/private_mounts.hpp"
#include "support/temp_dir.hpp"
#include "support/test_trash.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Uses symlink_status so that a link, even a dangling one, counts as present by itself rather than
// through its target.
bool exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

// Only the byte count matters to these tests, so the content is filler.
std::string sized(size_t n) { return std::string(n, 'z'); }

TEST(DeleteToTrash, AnEmptyListAnswersZeroAndTouchesNothing) {
  int moves = 0;
  // The mover here only counts calls, so the test checks that an empty list answers 0 without
  // asking for any move.
  auto got = delete_to_trash({}, [&](const HeldItem&) -> Removal<Done> {
    ++moves;
    return Done{};
  });
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 0u);
  EXPECT_EQ(moves, 0);
}

TEST(DeleteToTrash, MovesEachItemAndAnswersWhatWasMeasuredBeforehand) {
  testing::TempDir t;
  // The quote, backslash and newline in these names check that paths reach the Trash and its
  // record unchanged.
  t.write("clip \"one\".mov", sized(300000));
  t.write("build\\out/a.o", sized(70000));
  t.write("build\\out/deep/b.o", sized(5000));
  t.write("line\nbreak.txt", sized(1));
  std::string target = t.write("kept/target.bin", sized(200000));
  fs::create_symlink(target, t / "link");
  const std::vector<std::string> paths = {t / "clip \"one\".mov", t / "build\\out", t / "line\nbreak.txt",
                                          t / "link"};
  // The expected answer is measured before the call, item by item, with the same dir_totals the
  // mover's answer is compared against.
  std::uint64_t expected = 0;
  for (const auto& p : paths) expected += dir_totals(p).size;
  ASSERT_GT(expected, 300000u);
  // The lower bound holds because the clip alone exceeds 300000; the upper bound fails if the link
  // were measured through its 200000-byte target.
  ASSERT_LT(expected, 200000u + 300000u) << "the link counts as itself, not its target";

  auto got = delete_to_trash(paths);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, expected);
  for (const auto& p : paths) {
    const std::string name = fs::path(p).filename();
    EXPECT_FALSE(exists(p)) << p;
    EXPECT_TRUE(exists(testing::in_test_trash(name))) << name;
    // The recorded origin is the canonical parent folder joined with the item's name.
    EXPECT_EQ(testing::trashed_from(name), fs::canonical(t.path()).string() + "/" + name);
  }
  EXPECT_TRUE(fs::is_symlink(testing::in_test_trash("link")));
  EXPECT_EQ(fs::file_size(target), 200000u);  // what the link pointed to stays in place
}

TEST(DeleteToTrash, AnItemThatGrowsWhileBeingMovedKeepsItsEarlierSize) {
  testing::TempDir t;
  std::string item = t.write("growing.log", sized(4096));
  const std::uint64_t before = dir_totals(item).size;
  // The mover appends 1 MiB before moving, so the answer must come from a measurement taken before
  // the mover ran, while the trashed copy is larger.
  auto got = delete_to_trash({item}, [&](const HeldItem& held) {
    std::ofstream(item, std::ios::app) << sized(1 << 20);
    return move_to_trash(held);
  });
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, before);
  EXPECT_GT(dir_totals(testing::in_test_trash("growing.log")).size, before);
}

TEST(DeleteToTrash, StopsAtTheFirstFailure) {
  testing::TempDir t;
  std::string first = t.write("first.txt", "1");
  std::string second = t / "second-is-missing.txt";
  std::string third = t.write("third.txt", "3");

  std::vector<std::string> handed;
  // The list is handled in order, and the missing second item ends the call before the third is
  // reached.
  auto got = delete_to_trash({first, second, third}, [&](const HeldItem& held) {
    handed.emplace_back(held.name());
    return move_to_trash(held);
  });
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "Failed to trash " + second + ": Could not move to the Trash: the item does not exist");
  // A missing item is refused before any move is asked for.
  EXPECT_EQ(handed, (std::vector<std::string>{"first.txt"}));
  EXPECT_TRUE(exists(testing::in_test_trash("first.txt")));
  EXPECT_FALSE(exists(first));
  EXPECT_TRUE(exists(third));
  EXPECT_FALSE(exists(testing::in_test_trash("third.txt")));
}

TEST(DeleteToTrash, FailureTextsNameThePathAsReceived) {
  testing::TempDir t;
  t.write("folder/inside.txt", "x");
  // The folder goes first; the file's parent is then gone although the file is in the Trash too.
  auto nested = delete_to_trash({t / "folder", t / "folder//inside.txt"});
  ASSERT_FALSE(nested);
  EXPECT_TRUE(nested.error().starts_with("Failed to trash " + (t / "folder//inside.txt") +
                                         ": Could not move to the Trash: the folder that holds the "
                                         "item cannot be resolved: No such file or directory"))
      << nested.error();
  EXPECT_TRUE(exists(testing::in_test_trash("folder/inside.txt")));

  // Spelled so that it comes to the root from wherever the fixture lies, as deep as TMPDIR puts
  // it: one ".." for "gone", one for each folder above; nothing below it exists, so measuring it
  // is quick.
  std::string root_spelling = t / "gone/..";
  // Adds one ".." per folder of the fixture's canonical path; for a fixture at /tmp/x this gives
  // t/gone/../../.., with two added for "tmp" and "x".
  for (const auto& part : fs::canonical(t.path()).relative_path()) {
    if (!part.empty()) root_spelling += "/..";
  }
  auto root = delete_to_trash({root_spelling});
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error(),
            "Failed to trash " + root_spelling + ": Could not move to the Trash: the root folder is never moved");

  // An empty path gets its own reason, and the name in the message is empty.
  auto empty = delete_to_trash({""});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "Failed to trash : Could not move to the Trash: the path is empty");
}

TEST(DeleteToTrash, TheRootReachedThroughALinkIsRefusedAndNothingMoves) {
  testing::TempDir t;
  // A link to the top-level folder that holds the fixture: its ".." is the root, which no text
  // check of the path can see.
  const fs::path top_level = *++fs::canonical(t.path()).begin();
  fs::create_directory_symlink(fs::path("/") / top_level, t / "top");
  // The trailing slash and trailing "/." spellings must be refused just like the bare one.
  for (const std::string& spelling : {t / "top/..", t / "top/../", t / "top/../."}) {
    int moves = 0;
    auto got = delete_to_trash({spelling}, [&](const HeldItem&) -> Removal<Done> {
      ++moves;
      return Done{};
    });
    ASSERT_FALSE(got) << spelling;
    EXPECT_EQ(got.error(),
              "Failed to trash " + spelling + ": Could not move to the Trash: the root folder is never moved");
    EXPECT_EQ(moves, 0) << spelling;
  }
  // Refusing the root leaves the link that led to it untouched.
  EXPECT_TRUE(fs::is_symlink(t / "top"));
}

TEST(DeleteToTrash, ALinkToAFolderWrittenWithATrailingSlashIsTheLink) {
  testing::TempDir t;
  const std::string folder = t.mkdir("big");
  const std::string content = t.write("big/data.bin", sized(1 << 20));
  fs::create_directory_symlink(folder, t / "link");
  // dir_totals of the link measures the link itself, which the assertion below requires to be
  // smaller than the folder's contents.
  const std::uint64_t link_size = dir_totals(t / "link").size;
  ASSERT_LT(link_size, dir_totals(folder).size);

  // Even with a trailing slash, the link is moved, not the folder it points to, and the answer is
  // the link's own size.
  auto got = delete_to_trash({t / "link/"});
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, link_size);
  EXPECT_TRUE(fs::is_symlink(testing::in_test_trash("link")));
  EXPECT_FALSE(exists(t / "link"));
  EXPECT_EQ(fs::file_size(content), 1u << 20);
}

TEST(DeleteToTrash, AFolderHoldingAnotherFileSystemIsRefusedBeforeItIsMeasured) {
  testing::TempDir t;
  const std::string docs = fs::canonical(t.mkdir("docs")).string();
  t.write("docs/notes.txt", sized(5000));
  t.mkdir("docs/usb");
  // The lambda returns an empty string when every check passes and a reason otherwise; got is
  // empty only when no private mounts can be made, and then the test is skipped.
  auto got = testing::in_private_mounts([&]() -> std::string {
    // An 8 MiB tmpfs on docs/usb holds a 4 MiB file, so measuring docs through the mount would be
    // visible if it happened.
    if (!testing::mount_tmpfs(docs + "/usb", "8m")) return "cannot mount";
    { std::ofstream(docs + "/usb/data.bin") << sized(4 << 20); }
    int moves = 0;
    auto answer = delete_to_trash({docs}, [&](const HeldItem&) -> Removal<Done> {
      ++moves;
      return Done{};
    });
    if (answer) return "answered " + std::to_string(*answer);
    const std::string expected = "Failed to trash " + docs + ": Could not move to the Trash: it holds the mounted file "
                                 "system at " + docs + "/usb; unmount it first";
    if (answer.error() != expected) return "unexpected text: " + answer.error();
    if (moves != 0) return "a move was asked for";
    if (!exists(docs + "/usb/data.bin")) return "the other disk's file is gone";
    return "";
  });
  if (!got) GTEST_SKIP() << "this machine lets the test make no mounts";
  EXPECT_EQ(*got, "");
}

// Run without the right to read everything (as nobody, when the tests run as root), each item is
// measured for what could be read, and the answer says how many folders inside could not be.
TEST(DeleteToTrash, WhatCouldNotBeReadIsSaidNotCountedAsNothing) {
  testing::TempDir t(testing::Reach::anyone);
  t.write("holds-locked/seen.bin", sized(1 << 20));
  t.write("holds-locked/locked/hidden.bin", sized(8 << 20));
  t.write("list-only/hidden.bin", sized(5 << 20));
  t.write("plain/seen.bin", sized(1 << 20));
  // As root, everything is handed to uid and gid 65534 so that the child, after dropping to that
  // user, owns the fixture yet is still bound by its modes.
  const bool root_user = ::geteuid() == 0;
  if (root_user) {
    for (const auto& e : fs::recursive_directory_iterator(t.path())) (void)::lchown(e.path().c_str(), 65534, 65534);
    (void)::chown(t.path().c_str(), 65534, 65534);
  }
  const std::uint64_t seen = dir_totals(t / "plain").size;
  ::chmod((t / "holds-locked/locked").c_str(), 0);
  ::chmod((t / "list-only").c_str(), 0300);
  const std::string got = testing::run_child([&] {
    std::string out;
    // Groups and gid are dropped before setuid, because once the uid is no longer root the other
    // two calls would be refused; a non-root run measures as itself.
    if (!root_user || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)) {
      for (const char* item : {"holds-locked", "list-only", "plain"}) {
        // A mover that does nothing keeps the items in place, so only the measurement is under
        // test.
        auto got = delete_to_trash({t / item}, [](const HeldItem&) -> Removal<Done> { return Done{}; });
        out += got ? Json(*got).dump() : got.error();
        out += "\n";
      }
    }
    (void)!::write(1, out.data(), out.size());
    // _Exit ends the child at once, without running the test framework's exit handlers in it.
    std::_Exit(0);
  }).out;
  ::chmod((t / "holds-locked/locked").c_str(), 0755);
  ::chmod((t / "list-only").c_str(), 0755);
  // An item read in full answers a bare byte count; one with an unreadable folder answers an
  // object with the bytes seen and how many folders could not be read; for holds-locked, the bytes
  // seen equal the plain folder's single 1 MiB file.
  const std::string expected = Json{{"bytes", seen}, {"unreadable", 1}}.dump() + "\n" +
                               Json{{"bytes", 0}, {"unreadable", 1}}.dump() + "\n" + std::to_string(seen) + "\n";
  EXPECT_EQ(got, expected);
}

class DeleteCommand : public testing::CommandTableTest {
 protected:
  // Every call made through this fixture goes to the delete_to_trash command.
  Answer call(Json args) { return CommandTableTest::call("delete_to_trash", std::move(args)); }
};

TEST_F(DeleteCommand, IsAnAsynchronousTaskWithItsFailurePrefix) {
  const Command* entry = nullptr;
  for (const auto& c : command_table()) {
    if (c.name == "delete_to_trash") entry = &c;
  }
  ASSERT_NE(entry, nullptr);
  // The entry has only an asynchronous handler, and a failure is reported with the prefix shown.
  EXPECT_EQ(entry->quick, nullptr);
  EXPECT_NE(entry->async, nullptr);
  EXPECT_EQ(entry->failure_prefix, "Delete task failed: ");
}

TEST_F(DeleteCommand, AnswersTheBytesMovedOrTheReason) {
  testing::TempDir t;
  std::string item = t.write("movie.mkv", sized(100000));
  const std::uint64_t size = dir_totals(item).size;

  Answer moved = call({{"paths", {item}}});
  ASSERT_TRUE(moved.ok) << moved.error;
  // The answer is an unsigned number equal to the size measured before the move.
  EXPECT_EQ(moved.value, size);
  EXPECT_TRUE(moved.value.is_number_unsigned());
  EXPECT_TRUE(exists(testing::in_test_trash("movie.mkv")));

  Answer none = call({{"paths", Json::array()}});
  ASSERT_TRUE(none.ok) << none.error;
  EXPECT_EQ(none.value, 0);

  // The item is already in the Trash, so this second request finds it missing and fails.
  Answer again = call({{"paths", {item}}});
  ASSERT_FALSE(again.ok);
  EXPECT_TRUE(again.error.starts_with("Failed to trash " + item + ": Could not move to the Trash: ")) << again.error;
}

TEST_F(DeleteCommand, BadArgumentsMoveNothing) {
  testing::TempDir t;
  std::string item = t.write("kept.txt", "x");
  // The misspelled key "path" leaves the required "paths" absent.
  Answer missing = call({{"path", {item}}});
  EXPECT_EQ(missing.error,
            "invalid args `paths` for command `delete_to_trash`: command delete_to_trash missing required key paths");
  Answer not_list = call({{"paths", item}});
  EXPECT_FALSE(not_list.ok);
  EXPECT_TRUE(not_list.error.starts_with("invalid args `paths` for command `delete_to_trash`: ")) << not_list.error;
  // A path containing NUL is rejected as an argument, and the check below shows that nothing was
  // moved.
  Answer with_nul = call({{"paths", {item, item + std::string(1, '\0') + "x"}}});
  EXPECT_FALSE(with_nul.ok);
  EXPECT_TRUE(exists(item));
}

}  // namespace
}  // namespace zelvo
#endif
