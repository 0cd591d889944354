#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "base/child_process.hpp"
#include "base/hex.hpp"
#include "base/text.hpp"
#include "disk/volume.hpp"
#include "platform/listing.hpp"
#include "support/temp_dir.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

TEST(VolumeFigures, UsedCountsReservedBlocksAndNeverGoesBelowZero) {
  // 1000 blocks of 4 KiB, 300 free of which 250 available: 50 reserved ones count as used.
  DiskStats s = volume_figures({4096, 1000, 300, 250}, "Disk");
  EXPECT_EQ(s.total, 4096u * 1000);
  EXPECT_EQ(s.used, 4096u * 700);
  EXPECT_EQ(s.available, 4096u * 250);
  EXPECT_LT(s.available, s.total - s.used);

  EXPECT_EQ(volume_figures({512, 10, 11, 11}, "").used, 0u);  // more free than capacity
  // Sizes past 32 bits stay exact.
  EXPECT_EQ(volume_figures({4096, 1ull << 32, 0, 0}, "").total, 1ull << 44);

  EXPECT_EQ(Json(DiskStats{"Mac \"HD\"", 3, 2, 1, "/home/ann/data/Trash",
                          {"/h/Desk", "/h/Doc", "/h/Down", "/h/Vid", "/h/Pic", "/h/.cache"}})
                .dump(),
            R"({"name":"Mac \"HD\"","total":3,"used":2,"available":1,"trash":"/home/ann/data/Trash",)"
            R"("places":{"desktop":"/h/Desk","documents":"/h/Doc","downloads":"/h/Down","videos":"/h/Vid",)"
            R"("pictures":"/h/Pic","caches":"/h/.cache"}})");
}

TEST(VolumeName, RootTargetsAreComparedAsWritten) {
  for (const char* yes : {"/", "//", "/.", "/./", "///./"}) EXPECT_TRUE(is_root_target(yes)) << yes;
  for (const char* no : {"", ".", "..", "../..", "/..", "/System/Volumes/Data", "/Volumes", "a/"}) {
    EXPECT_FALSE(is_root_target(no)) << no;
  }
}

TEST(VolumeName, MacTakesTheFirstLinkToTheRootUnderVolumes) {
  testing::TempDir volumes;
  EXPECT_EQ(mac_volume_name(volumes / "missing"), "Macintosh HD");
  EXPECT_EQ(mac_volume_name(volumes.path()), "Macintosh HD");

  volumes.mkdir("External");                 // a mounted disk is a folder
  volumes.write("Notes", "a file");
  fs::create_symlink("/System/Volumes/Data", volumes / "Data");
  fs::create_symlink("../..", volumes / "Relative");
  fs::create_symlink("/..", volumes / "Up");
  EXPECT_EQ(mac_volume_name(volumes.path()), "Macintosh HD");

  fs::create_symlink("//", volumes / "Work SSD");
  EXPECT_EQ(mac_volume_name(volumes.path()), "Work SSD");

  // The user renames the start-up volume: the name follows.
  fs::rename(volumes / "Work SSD", volumes / "Macintosh SSD \xFF");
  EXPECT_EQ(mac_volume_name(volumes.path()), "Macintosh SSD \xEF\xBF\xBD");

  // Two links to the root: the one listed first wins.
  fs::create_symlink("/", volumes / "Second");
  std::string first;
  for (const auto& n : entry_names(volumes.path())) {
    if (n == "Second" || n == "Macintosh SSD \xFF") {
      first = n;
      break;
    }
  }
  EXPECT_EQ(mac_volume_name(volumes.path()), first == "Second" ? "Second" : "Macintosh SSD \xEF\xBF\xBD");
}

// udev's labels are links to the device nodes: the one whose target names the root's device is
// its label, found from the link's text alone: a target is never followed, so these, which lead
// nowhere here, still name their devices, and a name that only begins like the device's is none.
TEST(VolumeName, LinuxTakesTheLabelWhoseLinkNamesTheRootDevice) {
  testing::TempDir labels;
  EXPECT_EQ(linux_volume_name(labels / "missing", "sda1"), "Computer");
  labels.write("sda1", "x");  // a file of the device's name is no link to it
  fs::create_symlink("../../sda10", labels / "Longer");
  fs::create_symlink("../../sd", labels / "Shorter");
  fs::create_symlink("../../sda1/", labels / "Trailing");  // the same device, as final_component reads it
  EXPECT_EQ(linux_volume_name(labels.path(), "sda1"), "Trailing");
  EXPECT_EQ(linux_volume_name(labels.path(), "sda2"), "Computer");
  EXPECT_EQ(linux_volume_name(labels.path(), ""), "Computer") << "a root without a device has no label";

  testing::TempDir other;
  fs::create_symlink("../../nvme0n1p2", other / "Work\\x20Disk\\x2fA");
  fs::create_symlink("/dev/null", other / "char-device");
  EXPECT_EQ(linux_volume_name(other.path(), "nvme0n1p2"), "Work Disk/A");
  EXPECT_EQ(linux_volume_name(other.path(), "nvme0n1p1"), "Computer");
  EXPECT_EQ(linux_volume_name(labels.path(), "sda10"), "Longer");
}

// The machine's own: the label udev gives the root's device, when it has one.
TEST(VolumeName, LinuxRootNameAgreesWithUdevsLinks) {
  const std::string device = root_device_name();
  std::string expected = "Computer";
  if (!device.empty() && fs::is_directory("/dev/disk/by-label")) {
    for (const auto& e : fs::directory_iterator("/dev/disk/by-label")) {
      std::error_code ec;
      if (fs::canonical(e.path(), ec) == fs::path("/dev") / device) {
        expected = lossy_utf8(decode_hex_escapes(e.path().filename().string(), "\\x"));
      }
    }
  }
  EXPECT_EQ(root_volume_name(), expected);
  EXPECT_EQ(root_volume_name(), expected) << "the second call answers the same";
}

struct DfFigures {
  std::uint64_t total = 0, used = 0, available = 0;
  bool operator==(const DfFigures&) const = default;
};

// The places are where the desktop's file manager shows them: the user folders its
// user-dirs.dirs names in the user's language, the cache folder XDG_CACHE_HOME names, defaults
// for what they leave out, and nothing for a folder that cannot be named back exactly.
TEST(DiskStats, PlacesAreTheDesktopsOwnFolders) {
  testing::TempDir t;
  const std::string home = t.mkdir("home");
  testing::ScopedEnv home_env("HOME", home.c_str());
  const struct {
    const char* what;
    std::optional<std::string> config_home;  // XDG_CONFIG_HOME
    std::optional<std::string> cache_home;   // XDG_CACHE_HOME
    std::string file;                        // written to the user-dirs.dirs that counts
    UserPlaces places;
  } cases[] = {
      {"a German desktop, the cache moved", std::nullopt, t / "elsewhere/cache",
       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
       "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"/srv/Filme\"\n",
       {home + "/Schreibtisch", home + "/Dokumente", home + "/Downloads", "/srv/Filme", home + "/Bilder",
        t / "elsewhere/cache"}},
      {"no file: the defaults", std::nullopt, std::nullopt, "",
       {home + "/Desktop", home + "/Documents", home + "/Downloads", home + "/Videos", home + "/Pictures",
        home + "/.cache"}},
      {"the configuration moved; relative XDG values count for nothing", t / "conf", "cache",
       "XDG_PICTURES_DIR=\"$HOME/Fotos\"\nXDG_VIDEOS_DIR=\"$HOME\"\nXDG_DOCUMENTS_DIR=\"$HOME/\xff\"\n",
       {home + "/Desktop", "", home + "/Downloads", "", home + "/Fotos", home + "/.cache"}},
      {"a relative configuration folder counts for nothing either", "conf", std::nullopt,
       "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n",
       {home + "/Desktop", home + "/Documents", home + "/Downloads", home + "/Videos", home + "/Fotos",
        home + "/.cache"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScopedEnv config("XDG_CONFIG_HOME", c.config_home ? c.config_home->c_str() : nullptr);
    testing::ScopedEnv cache("XDG_CACHE_HOME", c.cache_home ? c.cache_home->c_str() : nullptr);
    // The file is written where the rules look.
    const std::string counted = c.config_home && c.config_home->starts_with('/') ? *c.config_home : home + "/.config";
    std::filesystem::remove_all(home + "/.config");
    std::filesystem::remove_all(t / "conf");
    if (!c.file.empty()) t.write(counted.substr(t.path().size() + 1) + "/user-dirs.dirs", c.file);
    auto stats = disk_stats();
    ASSERT_TRUE(stats) << stats.error();
    const UserPlaces& p = stats->places;
    EXPECT_EQ(p.desktop, c.places.desktop);
    EXPECT_EQ(p.documents, c.places.documents);
    EXPECT_EQ(p.downloads, c.places.downloads);
    EXPECT_EQ(p.videos, c.places.videos);
    EXPECT_EQ(p.pictures, c.places.pictures);
    EXPECT_EQ(p.caches, c.places.caches);
  }
}

DfFigures df_root() {
  auto run = run_program({"df", "-B1", "--output=size,used,avail", "/"});
  EXPECT_TRUE(run && run->succeeded());
  std::istringstream lines(run ? run->out : "");
  std::string header;
  std::getline(lines, header);
  DfFigures f;
  lines >> f.total >> f.used >> f.available;
  return f;
}

TEST(DiskStats, AgreesWithDf) {
  // Other programs write meanwhile (other suites run in parallel): agreement is looked for at a
  // moment when df reads the same before and after and our figures match it.
  for (int attempt = 0; attempt < 50; ++attempt) {
    DfFigures before = df_root();
    auto stats = disk_stats();
    DfFigures after = df_root();
    ASSERT_TRUE(stats) << stats.error();
    EXPECT_FALSE(stats->name.empty());
    EXPECT_EQ(stats->total, before.total);
    if (before == after && stats->used == before.used && stats->available == before.available) return;
  }
  // Never quiet: the figures are still those of this file system, within what churn explains.
  DfFigures before = df_root();
  auto stats = disk_stats();
  ASSERT_TRUE(stats);
  constexpr std::uint64_t kChurn = 256ull << 20;
  EXPECT_LE(std::max(stats->used, before.used) - std::min(stats->used, before.used), kChurn);
  EXPECT_LE(std::max(stats->available, before.available) - std::min(stats->available, before.available), kChurn);
}

}  // namespace
}  // namespace zelvo
