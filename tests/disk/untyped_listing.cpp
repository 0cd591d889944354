// Walks over a file system whose listings give no entry types (NFS without READDIRPLUS, XFS
// without ftype, ext2 without the filetype feature). This binary links its own listing facility,
// which reports every entry as DT_UNKNOWN, in place of the system's.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/fd.hpp"
#include "disk/tree.hpp"
#include "platform/listing.hpp"
#include "support/temp_dir.hpp"
#include "support/walk_fixture.hpp"

namespace zelvo {

void read_listing(int fd, Listing& out) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (!dir) {
    if (copy >= 0) ::close(copy);
    return;
  }
  while (const dirent* d = ::readdir(dir)) out.add(d->d_name, DT_UNKNOWN);
  ::closedir(dir);
}

namespace {

using testing::sized_file;
using testing::TempDir;

TEST(UntypedListing, FoldersAreFoundByTheirMetadataAndWalked) {
  TempDir t;
  const std::string root = t.mkdir("tree");
  sized_file(t.mkdir("tree/media") + "/clip.mp4", 300000);
  sized_file(t.mkdir("tree/media/deeper") + "/song.mp3", 100000);
  sized_file(root + "/notes.txt", 5000);
  t.mkdir("tree/empty");
  // Past the depth at which the walk goes on sequentially.
  std::string chain = "tree/chain";
  for (int i = 0; i < 60; ++i) chain += "/d";
  sized_file(t.mkdir(chain) + "/bottom.txt", 70000);

  {
    const UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Listing ls;
    read_listing(fd.get(), ls);
    ASSERT_EQ(ls.size(), 4u);
    for (const auto& e : ls.entries) ASSERT_EQ(e.type, DT_UNKNOWN) << "not the untyped listing";
  }

  const auto expected = testing::find_totals(root);
  const DirTotals totals = dir_totals(root);
  EXPECT_EQ(totals.size, expected.bytes);
  EXPECT_EQ(totals.file_count, expected.files);

  auto tree = build_tree(root, 6);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->node.size, expected.bytes);
  EXPECT_EQ(tree->node.file_count, expected.files);
  const Node* media = nullptr;
  for (const auto& c : tree->node.children) {
    if (c.name == "media") media = &c;
  }
  ASSERT_NE(media, nullptr);
  EXPECT_TRUE(media->is_dir);
  EXPECT_EQ(media->size, testing::find_totals(t / "tree/media").bytes);
  EXPECT_EQ(media->file_count, 2u);
  EXPECT_EQ(media->children.size(), 2u);
}

}  // namespace
}  // namespace zelvo
