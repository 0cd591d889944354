// The mount table as /proc/self/mountinfo gives it, and which mounts lie inside a folder.
#include <gtest/gtest.h>

#include "platform/mount_table.hpp"

namespace zelvo {
namespace {

constexpr std::string_view kTable =
    "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
    "27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "60 27 8:17 / /home/ann/docs/usb rw,nosuid shared:40 - vfat /dev/sdb1 rw\n"
    "61 60 0:52 /sub /home/ann/docs/usb/inner\\040folder rw - tmpfs tmpfs rw\n"
    "62 27 0:53 / /home/ann/docs-old/disk rw - tmpfs tmpfs rw\n"
    "63 27 0:54 / /home/ann/back\\134slash\\011tab rw - tmpfs tmpfs rw\n"
    "70 99 0:55 / /home/ann/docs/other-ns rw - tmpfs tmpfs rw\n"
    "this line is damaged\n"
    "x 27 0:56 / /bad-id rw - tmpfs tmpfs rw\n"
    "80 27 0:57 / relative rw - tmpfs tmpfs rw\n"
    "81 27\n";

TEST(MountTable, ReadsIdsParentsAndDecodedMountPoints) {
  const auto table = parse_mountinfo(kTable);
  std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> got;
  for (const auto& m : table) got.emplace_back(m.id, m.parent, m.point);
  EXPECT_EQ(got, (std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>>{
                     {21, 27, "/proc"},
                     {27, 1, "/"},
                     {60, 27, "/home/ann/docs/usb"},
                     {61, 60, "/home/ann/docs/usb/inner folder"},
                     {62, 27, "/home/ann/docs-old/disk"},
                     {63, 27, "/home/ann/back\\slash\ttab"},
                     {70, 99, "/home/ann/docs/other-ns"},
                 }));
  EXPECT_TRUE(parse_mountinfo("").empty());
  // An escape cut short, or beyond a byte, stays as written.
  const auto odd = parse_mountinfo("5 1 0:1 / /a\\04 rw\n6 1 0:1 / /b\\777 rw\n");
  ASSERT_EQ(odd.size(), 2u);
  EXPECT_EQ(odd[0].point, "/a\\04");
  EXPECT_EQ(odd[1].point, "/b\\777");
}

TEST(MountTable, MountsInsideAFolderOnItsOwnMount) {
  const auto table = parse_mountinfo(kTable);
  const struct {
    std::string folder;
    std::uint64_t mount;
    bool by_path_only;
    std::optional<std::string> inside;
  } cases[] = {
      {"/home/ann/docs", 27, false, "/home/ann/docs/usb"},
      {"/home/ann", 27, false, "/home/ann/docs/usb"},
      {"/home/ann/docs/usb", 60, false, "/home/ann/docs/usb/inner folder"},
      // The mount point itself is not inside; a name that only starts alike is another folder.
      {"/home/ann/docs/usb/inner folder", 61, false, std::nullopt},
      {"/home/ann/doc", 27, false, std::nullopt},
      {"/home/ann/docs-old/dis", 27, false, std::nullopt},
      // Mounted on another mount than the folder's: not below this folder.
      {"/home/ann/docs/usb", 27, false, std::nullopt},
      {"/home/ann/docs/other-ns", 27, false, std::nullopt},
      // Without mount ids the path alone decides.
      {"/home/ann/docs/usb", 12345, true, "/home/ann/docs/usb/inner folder"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mount_inside(table, c.folder, c.mount, c.by_path_only), c.inside) << c.folder << " on " << c.mount;
  }
  // A table whose parents loop never reaches the folder's mount, and the question still ends.
  const auto looped = parse_mountinfo("5 6 0:1 / /a/b rw\n6 5 0:1 / /a/c rw\n");
  EXPECT_EQ(mount_inside(looped, "/a", 1, false), std::nullopt);
}

}  // namespace
}  // namespace zelvo
