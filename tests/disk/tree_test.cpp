#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "disk/tree.hpp"
#include "support/temp_dir.hpp"

namespace zelvo {
namespace {

using testing::TempDir;

std::uint64_t blocks_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

TEST(DirTotals, SumsAllocatedBlocksOfEveryFile) {
  TempDir t;
  const std::string a = t.write("a/x.mp4", std::string(70000, 'v'));
  const std::string b = t.write("a/b/y.txt", std::string(5000, 'd'));
  const std::string c = t.write("z.bin", "q");
  const DirTotals got = dir_totals(t.path());
  EXPECT_EQ(got.size, blocks_of(a) + blocks_of(b) + blocks_of(c));
  EXPECT_EQ(got.file_count, 3u);
  EXPECT_EQ(got.cats.bytes[0], blocks_of(a));
  EXPECT_EQ(got.cats.count[3], 1u);
  EXPECT_EQ(got.cats.count[7], 1u);
}

}  // namespace
}  // namespace zelvo
