// The one rule for what lies in a Trash, and where the user's own Trash is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/paths.hpp"
#include "platform/removal/trash_places.hpp"
#include "support/temp_dir.hpp"
#include "support/test_trash.hpp"

namespace zelvo {
namespace {

TEST(TrashPlaces, OneTableOfPlacesThroughTheRule) {
  // The data folder moved to ~/data (XDG_DATA_HOME), as the mover finds it.
  const std::string home_trash = "/home/ann/data/Trash";
  const struct {
    std::string path;
    bool inside;
  } cases[] = {
      // the home Trash, wherever the data folder lies, and nothing beside it
      {"/home/ann/data/Trash", true},
      {"/home/ann/data/Trash/files/proj/node_modules", true},
      {"/home/ann/data/Trash/info/old.iso.trashinfo", true},
      {"/home/ann/data//Trash/./files", true},
      {"/home/ann/data/Trashcan/x", false},
      {"/home/ann/data/Trash2", false},
      {"/home/ann/data", false},
      {"/home/ann/.local/share/Trash/files/x", false},  // not the Trash once the data folder moved
      {"/home/ann/Documents/Trash/x", false},
      // a mount's own per-user Trash, its shared one with the user's number below it, a volume's
      {"/media/disk/.Trash-1000", true},
      {"/media/disk/.Trash-1000/files/proj/node_modules", true},
      {"/.Trash-0/files/x", true},
      {"/media/disk/.Trash-/x", false},
      {"/media/disk/.Trash-10a0/x", false},
      {"/media/disk/.Trash/1000", true},
      {"/media/disk/.Trash/1000/files/x", true},
      {"/media/disk/.Trash//1000/files/x", true},
      {"/media/disk/.Trash/notes", false},
      {"/media/disk/.Trash", false},
      {"/media/disk/1000", false},
      {"/Volumes/Disk/.Trashes", true},
      {"/Volumes/Disk/.Trashes/501/x", true},
      {"/Volumes/Disk/.Trashes2/x", false},
  };
  const TrashRule rule(home_trash);
  for (const auto& c : cases) {
    EXPECT_EQ(in_a_trash(c.path, home_trash), c.inside) << c.path;
    // Not there, so taken as written, as the move would find it.
    EXPECT_EQ(rule.holds(c.path), c.inside) << c.path;
    // A walk asks of each entry from where its folder stands and its name alone: the same answer.
    const auto folder = enclosing_folder(c.path);
    const auto name = final_component(c.path);
    if (!folder || !name) continue;
    const auto folder_name = final_component(*folder);
    EXPECT_EQ(rule.standing_of_entry(rule.standing_of(*folder), folder_name.value_or(""), *name).in, c.inside)
        << c.path;
  }
  EXPECT_FALSE(in_a_trash("/home/ann/data/Trash/files/x", "")) << "no home Trash";
}

TEST(TrashPlaces, TheHomeTrashIsWhereTheMoverPutsThings) {
  // The tests' GLib takes a data folder that does not lie in their home, as XDG_DATA_HOME=~/data
  // would give.
  EXPECT_EQ(home_trash_place(), testing::test_trash_folder());
  const std::string made = testing::test_trash_folder();
  ::mkdir(made.c_str(), 0700);
  auto resolved = canonical_path(made);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(home_trash_folder(), *resolved);
  EXPECT_EQ(TrashRule().home_trash(), *resolved);
  EXPECT_TRUE(TrashRule().holds(made + "/files/x"));
}

TEST(TrashPlaces, ALinkIsJudgedWhereItLiesAndAFolderOnTheWayWhereItLeads) {
  testing::TempDir t;
  const std::string trash = t.mkdir("data/Trash");
  t.mkdir("data/Trash/files/proj");
  ::symlink(trash.c_str(), (t / "to-trash").c_str());
  const TrashRule rule(*canonical_path(trash));
  EXPECT_FALSE(rule.holds(t / "to-trash")) << "the link itself lies outside, and moves as a link";
  EXPECT_TRUE(rule.holds(t / "to-trash/files/proj"));
  EXPECT_TRUE(rule.holds(t / "to-trash/files"));
  EXPECT_FALSE(rule.holds(t / "data"));
}

}  // namespace
}  // namespace zelvo
