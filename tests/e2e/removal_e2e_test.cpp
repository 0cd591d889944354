// Removals through the page's bridge in the real application, where a user's machine or another
// program would make them go wrong: a full disk, another file system, items already in the Trash,
// names that are not valid text, nested developer finds, a folder swapped before a bundle moves,
// an item replaced over and over while it is moved, and a Library folder that leads elsewhere.
// What must hold in each: exactly what was confirmed moves, or nothing does, and the answer says
// which.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "e2e/harness.hpp"
#include "support/private_mounts.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kOut = std::string(ZELVO_BUILD_DIR) + "/e2e";

bool exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint64_t allocated(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : 0;
}

// A tmpfs for the length of a test, taken away however the test ends.
class Tmpfs {
 public:
  Tmpfs(const std::string& at, const std::string& size) : at_(at) {
    ok_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0755").c_str()) == 0;
  }
  ~Tmpfs() {
    if (ok_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }

 private:
  std::string at_;
  bool ok_ = false;
};

Json rejection(WebDriver& wd, const std::string& cmd, const Json& args) {
  Json answer = call_in_page(wd, cmd, args);
  EXPECT_TRUE(answer.contains("text")) << cmd << " " << args << " answered " << answer;
  return answer.contains("text") ? answer["text"] : Json();
}

Json value(WebDriver& wd, const std::string& cmd, const Json& args) {
  Json answer = call_in_page(wd, cmd, args);
  EXPECT_TRUE(answer.contains("value")) << cmd << " " << args << " answered " << answer;
  return answer.contains("value") ? answer["value"] : Json();
}

std::string plist(const std::string& id, const std::string& name) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleIdentifier</key><string>" + id + "</string><key>CFBundleName</key><string>" + name +
         "</string></dict></plist>\n";
}

TEST(RemovalE2E, TheTrashThroughThePage) {
  if (::geteuid() != 0) GTEST_SKIP() << "the test's small file systems need the right to mount";
  fs::create_directories(kOut);
  testing::TempDir home;
  // Should the test end midway, its mounts and folders still go.
  RemovedWhateverHappens removed(home.path());
  // Every item this test moves lies on a file system of its own, so no move can reach the Trash of
  // the file system that holds the temporary folder (on a machine, the root's /.Trash-<uid>).
  const std::string data = home.mkdir("data");
  const std::string volume = home.mkdir("Volume");
  const std::string code = home.mkdir("code");
  Tmpfs data_fs(data, "8m"), volume_fs(volume, "8m"), code_fs(code, "8m");
  ASSERT_TRUE(data_fs.ok() && volume_fs.ok() && code_fs.ok());
  const std::string trash = data + "/Trash";
  fs::create_directories(trash + "/files");
  fs::create_directories(trash + "/info");

  const std::string precious = data + "/precious.bin";
  { std::ofstream(precious, std::ios::binary) << std::string(100 << 10, 'p'); }
  const std::string clip = volume + "/clips/clip.mov";
  fs::create_directories(volume + "/clips");
  { std::ofstream(clip, std::ios::binary) << std::string(200 << 10, 'c'); }
  // Two projects whose paths read alike once the bad byte is replaced, and a project beside the
  // Go module cache whose folder only starts like it.
  for (const std::string dir : {"code/col\xFFx", "code/col\xEF\xBF\xBDx"}) {
    home.write(dir + "/package.json", "{}");
    home.write(dir + "/node_modules/dep/index.js", std::string(20 << 10, 'j'));
  }
  home.write("go/pkg/mod/cache/m.zip", std::string(64 << 10, 'm'));
  home.write("go/pkg/mod-tools/app/package.json", "{}");
  home.write("go/pkg/mod-tools/app/node_modules/dep/index.js", std::string(64 << 10, 'j'));

  AppSession session(home.path(), home.write("dialog-answers"), kOut + "/removal-trash",
                     {{"XDG_DATA_HOME", data}});
  WebDriver& wd = *session.wd;
  ASSERT_EQ(wait_in_page(wd, "return !!document.querySelector('aside.sidebar')"), true);

  // A full disk: the restore record cannot be written, so nothing moves and the answer says why.
  testing::fill_file_system(data);
  Json full = rejection(wd, "delete_to_trash", {{"paths", {precious}}});
  fs::remove(data + "/filler");
  EXPECT_EQ(full, "Failed to trash " + precious +
                      ": Could not move to the Trash: the restore record cannot be written: No space left on device "
                      "(os error 28)");
  EXPECT_EQ(fs::file_size(precious), 100u << 10);
  EXPECT_TRUE(fs::is_empty(trash + "/files"));
  EXPECT_TRUE(fs::is_empty(trash + "/info"));
  // With room again it moves, and its record names where it was.
  const std::uint64_t precious_size = allocated(precious);
  EXPECT_EQ(value(wd, "delete_to_trash", {{"paths", {precious}}}), precious_size);
  EXPECT_NE(read_all(trash + "/info/precious.bin.trashinfo").find("\nPath=" + precious + "\n"), std::string::npos);

  // Already in the Trash: refused, and its way back is kept.
  EXPECT_EQ(rejection(wd, "delete_to_trash", {{"paths", {trash + "/files/precious.bin"}}}),
            "Failed to trash " + trash + "/files/precious.bin: Could not move to the Trash: it is already in the Trash");
  EXPECT_TRUE(exists(trash + "/files/precious.bin"));
  EXPECT_TRUE(exists(trash + "/info/precious.bin.trashinfo"));

  // Another file system: its own Trash, never a copy into the home one.
  const std::uint64_t clip_size = allocated(clip);
  EXPECT_EQ(value(wd, "delete_to_trash", {{"paths", {clip}}}), clip_size);
  const std::string volume_trash = volume + "/.Trash-" + std::to_string(::getuid());
  EXPECT_TRUE(exists(volume_trash + "/files/clip.mov"));
  EXPECT_NE(read_all(volume_trash + "/info/clip.mov.trashinfo").find("\nPath=clips/clip.mov\n"), std::string::npos);
  EXPECT_FALSE(exists(trash + "/files/clip.mov"));

  // The developer report: the name that is not valid text is left out, so the item that is listed
  // is the one that moves; the project beside the module cache is its own item; the root spelled
  // through ".." finds nothing twice.
  for (const std::string& root : {std::string(), home / "code/.."}) {
    Json report = value(wd, "scan_developer_junk", {{"root", root}});
    std::vector<std::string> paths;
    for (const auto& g : report["groups"]) {
      for (const auto& i : g["items"]) paths.push_back(fs::weakly_canonical(i["path"].get<std::string>()));
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{home / "code/col\xEF\xBF\xBDx/node_modules", home / "go/pkg/mod",
                                               home / "go/pkg/mod-tools/app/node_modules"}))
        << root;
  }
  EXPECT_TRUE(value(wd, "delete_to_trash", {{"paths", {home / "code/col\xEF\xBF\xBDx/node_modules"}}}).is_number());
  EXPECT_FALSE(exists(home / "code/col\xEF\xBF\xBDx/node_modules"));
  EXPECT_TRUE(exists(home / "code/col\xFFx/node_modules/dep/index.js"));
  EXPECT_TRUE(exists(code + "/.Trash-" + std::to_string(::getuid()) + "/files/node_modules"))
      << "into the Trash of the projects' own file system";
}

// The application, started with the pause below, stops right before it renames `item` and waits
// until the test has made its change: the moment a hostile program would pick, without racing.
class PauseBeforeRename {
 public:
  explicit PauseBeforeRename(const testing::TempDir& t) : folder_(t.mkdir("pause")) {
    ::mkfifo((folder_ + "/reached").c_str(), 0600);
    ::mkfifo((folder_ + "/go").c_str(), 0600);
  }
  std::map<std::string, std::optional<std::string>> env(const std::string& item) const {
    return {{"ZELVO_TEST_PAUSE_BEFORE_RENAME", item}, {"ZELVO_TEST_PAUSE_PIPES", folder_}};
  }
  // The same pause right after the rename, before what arrived is compared.
  std::map<std::string, std::optional<std::string>> env_after(const std::string& item) const {
    return {{"ZELVO_TEST_PAUSE_AFTER_RENAME", item}, {"ZELVO_TEST_PAUSE_PIPES", folder_}};
  }
  // Runs `change` once the application is waiting, then lets it go on; in the background, so the
  // test can make the call that gets there.
  void on_reach(std::function<void()> change) {
    thread_ = std::thread([this, change = std::move(change)] {
      const int in = ::open((folder_ + "/reached").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      pollfd p{in, POLLIN, 0};
      char c;
      if (in < 0 || ::poll(&p, 1, 120000) != 1 || ::read(in, &c, 1) != 1) {
        if (in >= 0) ::close(in);
        return;
      }
      ::close(in);
      change();
      reached_ = true;
      const int out = ::open((folder_ + "/go").c_str(), O_WRONLY | O_CLOEXEC);
      if (out >= 0) {
        (void)!::write(out, "g", 1);
        ::close(out);
      }
    });
  }
  bool reached() {
    if (thread_.joinable()) thread_.join();
    return reached_;
  }
  ~PauseBeforeRename() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::string folder_;
  std::thread thread_;
  std::atomic<bool> reached_{false};
};

TEST(RemovalE2E, UninstallThroughThePage) {
  fs::create_directories(kOut);
  testing::TempDir home;
  // The bundle holds enough files that measuring it takes a while, as a real one does.
  const std::string tool = home.mkdir("Applications/Vendor/Tool.app");
  home.write("Applications/Vendor/Tool.app/Contents/Info.plist", plist("com.vendor.tool", "Tool"));
  for (int i = 0; i < 3000; ++i) home.write("Applications/Vendor/Tool.app/Contents/Resources/r" + std::to_string(i), "r");
  const std::string decoy = home.write("Documents/Vendor/Tool.app/thesis.txt", "years of work");
  const std::string cache = home.write("Library/Caches/com.vendor.tool/blob", std::string(64 << 10, 'c'));
  // A support file whose name is not valid text, and Logs leading out of the Library.
  const std::string odd = home.write("Library/LaunchAgents/com.vendor.tool.\xFF.plist", "agent");
  home.write("outside/Logs/com.vendor.tool/log.txt", std::string(8 << 10, 'l'));
  fs::create_directory_symlink(home / "outside/Logs", home / "Library/Logs");
  // A bundle whose own name is not valid text.
  const std::string bad = home.mkdir("Applications/Bad\xFF.app");
  home.write("Applications/Bad\xFF.app/Contents/Info.plist", plist("com.vendor.bad", "Bad"));

  PauseBeforeRename pause(home);
  AppSession session(home.path(), home.write("dialog-answers"), kOut + "/removal-uninstall",
                     pause.env(fs::canonical(home / "Applications/Vendor").string() + "/Tool.app"));
  WebDriver& wd = *session.wd;
  ASSERT_EQ(wait_in_page(wd, "return !!document.querySelector('aside.sidebar')"), true);

  Json detail = value(wd, "application_detail", {{"path", tool}});
  std::map<std::string, bool> offered;
  for (const auto& r : detail["related"]) offered[r["path"]] = r["removable"];
  const std::string logs = home / "Library/Logs/com.vendor.tool";
  const std::string odd_text = home / "Library/LaunchAgents/com.vendor.tool.\xEF\xBF\xBD.plist";
  EXPECT_EQ(offered, (std::map<std::string, bool>{{home / "Library/Caches/com.vendor.tool", true},
                                                  {logs, false},
                                                  {odd_text, false}}));
  // What the detail does not offer, the uninstall refuses, and nothing moves.
  EXPECT_EQ(rejection(wd, "uninstall_application", {{"appPath", tool}, {"relatedPaths", {logs}}}),
            "Refusing to remove " + logs + ": it is outside the application and library folders.");
  EXPECT_TRUE(exists(tool));

  // The bundle whose name is not valid text: its listed path names nothing, so nothing is removed.
  Json apps = value(wd, "list_applications", Json::object());
  std::string bad_text;
  for (const auto& a : apps) {
    if (a["name"] == "Bad") bad_text = a["path"];
  }
  ASSERT_EQ(bad_text, home / "Applications/Bad\xEF\xBF\xBD.app");
  EXPECT_EQ(rejection(wd, "uninstall_application", {{"appPath", bad_text}, {"relatedPaths", Json::array()}}),
            "Nothing was removed: " + bad_text + " is no longer there.");
  EXPECT_TRUE(exists(bad));

  // The bundle's folder swapped for a link to a look-alike after the bundle was checked and
  // measured, right before it moves: the look-alike stays, and the bundle, no longer where it was
  // checked (its record would name the look-alike's place), stays where it now is.
  pause.on_reach([&] {
    fs::rename(home / "Applications/Vendor", home / "Applications/Vendor.old");
    fs::create_directory_symlink(home / "Documents/Vendor", home / "Applications/Vendor");
  });
  const Json refused = rejection(wd, "uninstall_application",
                                        {{"appPath", tool}, {"relatedPaths", {home / "Library/Caches/com.vendor.tool"}}});
  ASSERT_TRUE(pause.reached()) << "the move never came to the bundle's rename";
  EXPECT_EQ(refused, "Freed 0 bytes, but these could not be removed:\n" + tool +
                         ": Could not move to the Trash: the item moved since it was checked");
  EXPECT_EQ(read_all(decoy), "years of work");
  EXPECT_TRUE(exists(home / "Applications/Vendor.old/Tool.app/Contents/Info.plist"));
  const std::string trash = home / ".local/share/Trash";
  EXPECT_FALSE(exists(trash + "/files/Tool.app"));
  EXPECT_FALSE(exists(trash + "/info/Tool.app.trashinfo"));
  EXPECT_TRUE(exists(cache));
  EXPECT_TRUE(exists(odd));
}

// A folder above the item renamed while the item is being moved (after the rename into the Trash,
// before what arrived is compared): the record would name a place the item never was, so the item
// goes back into the folder it came from, under its new name, and the move says why.
TEST(RemovalE2E, AnItemWhoseFolderWasRenamedDuringTheMoveGoesBack) {
  fs::create_directories(kOut);
  testing::TempDir home;
  const std::string build = home.write("Projects/old-build/out.o", std::string(8192, 'o'));
  const std::string item = fs::canonical(home / "Projects").string() + "/old-build";
  PauseBeforeRename pause(home);
  AppSession session(home.path(), home.write("dialog-answers"), kOut + "/removal-renamed-parent",
                     pause.env_after(item));
  WebDriver& wd = *session.wd;
  ASSERT_EQ(wait_in_page(wd, "return !!document.querySelector('aside.sidebar')"), true);
  pause.on_reach([&] { fs::rename(home / "Projects", home / "Archive"); });
  const Json refused = rejection(wd, "delete_to_trash", {{"paths", {item}}});
  ASSERT_TRUE(pause.reached()) << "the move never came past the rename";
  EXPECT_EQ(refused, "Failed to trash " + item + ": Could not move to the Trash: the item moved since it was checked");
  EXPECT_EQ(read_all(home / "Archive/old-build/out.o").size(), 8192u);
  EXPECT_FALSE(exists(home / "Projects"));
  const std::string trash = home / ".local/share/Trash";
  EXPECT_FALSE(exists(trash + "/files/old-build"));
  EXPECT_FALSE(exists(trash + "/info/old-build.trashinfo"));
}

// Rounds of moves made by the page itself, each followed by a scan of the Trash's files folder, so
// that what arrived with each answer is known without a driver round trip in between.
constexpr const char* kMovesAndScans = R"JS(
const [item, files, ms, done] = arguments;
const call = (cmd, args) => window.webkit.messageHandlers.zelvo.postMessage(JSON.stringify({ cmd, args }))
  .then((reply) => JSON.parse(reply));
(async () => {
  const out = [];
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const moved = await call('delete_to_trash', { paths: [item] });
    const scan = await call('scan_directory', { path: files });
    out.push({ moved, count: scan.ok ? scan.value.tree.file_count : -1, size: scan.ok ? scan.value.tree.size : -1 });
  }
  done(out);
})().catch((e) => done({ error: String(e) }));
)JS";

// Another program replaces the item over and over while the page moves it, for ten seconds: every
// size answered is the size of the entry that arrived in the Trash, and every move that could not
// be made says why.
TEST(RemovalE2E, AnItemReplacedWhileItIsMovedIsAnsweredForWhatMoved) {
  fs::create_directories(kOut);
  testing::TempDir home;
  const std::string folder = home.mkdir("d");
  const std::string item = folder + "/x";
  const std::string trash = home.mkdir(".local/share/Trash");
  fs::create_directories(trash + "/files");
  fs::create_directories(trash + "/info");
  { std::ofstream(item) << std::string(4096, 'x'); }

  AppSession session(home.path(), home.write("dialog-answers"), kOut + "/removal-replaced");
  WebDriver& wd = *session.wd;
  ASSERT_EQ(wait_in_page(wd, "return !!document.querySelector('aside.sidebar')"), true);

  // Each replacement is whole (written aside, then renamed over the name) and of another size.
  const auto replace = [&](unsigned i) {
    const std::string aside = folder + "/.x.new";
    { std::ofstream(aside, std::ios::binary) << std::string(4096 * (1 + i % 29), 'r'); }
    fs::rename(aside, item);
  };
  std::mutex turn;
  std::condition_variable turned;
  bool racing = true, stop = false;
  std::thread replacer([&] {
    for (unsigned i = 0;; ++i) {
      std::unique_lock lock(turn);
      turned.wait(lock, [&] { return stop || racing; });
      if (stop) break;
      replace(i);
    }
  });
  const std::string lead = "Failed to trash " + item + ": Could not move to the Trash: ";
  std::uint64_t count = 0, size = 0;
  int moved = 0, refused = 0, wrong = 0;
  std::string first_wrong;
  // Ten seconds of racing; on a machine so busy that the replacer won every time, rounds without it
  // follow until a move has been answered, so the answers of both kinds are checked.
  const auto until = std::chrono::steady_clock::now() + 10s;
  const auto deadline = until + 110s;
  for (unsigned k = 0;; ++k) {
    const auto now = std::chrono::steady_clock::now();
    if ((now >= until && moved > 0) || now >= deadline) break;
    if (now >= until) {
      std::lock_guard lock(turn);
      racing = false;
      if (!exists(item)) replace(k);
    }
    const Json round = wd.execute_async(kMovesAndScans, {item, trash + "/files", 2000});
    ASSERT_TRUE(round.is_array()) << round;
    for (const auto& r : round) {
      const std::uint64_t now_count = r["count"].get<std::uint64_t>(), now_size = r["size"].get<std::uint64_t>();
      const std::uint64_t arrived = now_count - count, arrived_size = now_size - size;
      count = now_count;
      size = now_size;
      std::string why;
      if (r["moved"]["ok"] == true) {
        ++moved;
        if (arrived != 1 || r["moved"]["value"] != arrived_size) {
          why = "answered " + r["moved"]["value"].dump() + " with " + std::to_string(arrived) + " arrived of " +
                std::to_string(arrived_size) + " bytes";
        }
      } else {
        ++refused;
        const std::string text = r["moved"]["error"];
        // A replaced entry that could not go back under its name stays in the Trash.
        if ((text != lead + "the item changed since it was checked" && text != lead + "the item does not exist") ||
            arrived > 1) {
          why = "refused with " + text + " and " + std::to_string(arrived) + " arrived";
        }
      }
      if (!why.empty() && wrong++ == 0) first_wrong = why;
    }
  }
  {
    std::lock_guard lock(turn);
    stop = true;
  }
  turned.notify_all();
  replacer.join();
  // Every entry in the Trash has the record that can put it back.
  std::size_t entries = 0, records = 0;
  for (const auto& e : fs::directory_iterator(trash + "/files")) {
    ++entries;
    records += exists(trash + "/info/" + e.path().filename().string() + ".trashinfo");
  }
  std::cout << moved << " moves answered, " << refused << " refused, " << wrong << " wrong, " << entries
            << " entries in the Trash\n";
  EXPECT_EQ(wrong, 0) << first_wrong;
  EXPECT_EQ(records, entries);
  EXPECT_GT(moved, 0);
}

}  // namespace
}  // namespace zelvo::e2e
