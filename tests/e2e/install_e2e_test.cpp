// The installed form: `cmake --install` with a prefix of /usr into a staging root (DESTDIR), as a
// package is made. What it holds and nothing more, its desktop entries and metainfo as the
// desktop's own validators see them, the installed corvel and widget host started under Xvfb with
// their windows named as their entries say, and an icon converted through the installed converter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "base/child_process.hpp"
#include "e2e/harness.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {
namespace {

namespace fs = std::filesystem;

// Logs and the desktop picture go under the build tree's e2e folder.
const std::string kOut = std::string(ZELVO_BUILD_DIR) + "/e2e";

// Reads the whole file as bytes; nothing is read from a file that cannot be opened, so the result
// is then empty.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// `cmake --install` of this build, the product alone or one more component, into `root`.
void install_into(const std::string& root, const std::string& component = {}) {
  // env sets DESTDIR only for this child; with --prefix /usr every file lands under root/usr, so a
  // bindir of bin puts corvel at root/usr/bin/corvel.
  std::vector<std::string> argv = {"env",           "DESTDIR=" + root, ZELVO_CMAKE, "--install",
                                   ZELVO_BUILD_DIR, "--prefix",        "/usr"};
  // Empty means the default install, the product alone; a name adds --component so that component
  // is installed into the same root.
  if (!component.empty()) {
    argv.emplace_back("--component");
    argv.push_back(component);
  }
  // Two minutes are allowed; stderr is captured so a failure prints both outputs.
  auto run = run_program(argv, {.timeout = std::chrono::seconds(120), .capture_stderr = true});
  // A failed ASSERT here returns from this helper only, so the calling test goes on after it.
  ASSERT_TRUE(run) << run.error();
  ASSERT_TRUE(run->succeeded()) << run->out << run->err;
}

// Gives root/usr/dir/name, dir being one of the install folder variables.
std::string usr(const std::string& root, const std::string& dir, const std::string& name) {
  return root + "/usr/" + dir + "/" + name;
}

// A key of a desktop entry's main group.
std::string entry_value(const std::string& file, const std::string& key) {
  // The first line starting with key= wins, and its whole rest is returned untrimmed; a missing
  // key gives an empty string.
  std::istringstream in(read_all(file));
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return {};
}

TEST(Installed, HoldsTheProductAndItsDesktopFilesOnlyAndTheValidatorsAcceptThem) {
  testing::TempDir stage;
  RemovedWhateverHappens staged(stage.path());
  const std::string root = stage / "root";
  install_into(root);
  std::set<std::string> files;
  // Every non-directory path relative to root, so the comparison below fails on an extra file as
  // well as on a missing one.
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_directory()) files.insert(fs::relative(e.path(), root).string());
  }
  // Both end in a slash so names can be appended.
  const std::string bin = std::string("usr/") + ZELVO_INSTALL_BINDIR + "/",
                    data = std::string("usr/") + ZELVO_INSTALL_DATADIR + "/";
  const std::set<std::string> expected = {
      bin + "corvel",
      bin + "zelvo-widget-host",
      std::string("usr/") + ZELVO_INSTALL_LIBEXECDIR + "/corvel-icon-convert",
      std::string("usr/") + ZELVO_INSTALL_LIBDIR + "/zelvo/widgets/ZelvoWidgets.so",
      data + "applications/com.halvery.corvel.desktop",
      data + "applications/com.halvery.corvel.widget.desktop",
      data + "metainfo/com.halvery.corvel.metainfo.xml",
      data + "icons/hicolor/32x32/apps/com.halvery.corvel.png",
      data + "icons/hicolor/128x128/apps/com.halvery.corvel.png",
      data + "icons/hicolor/256x256/apps/com.halvery.corvel.png",
      data + "man/man1/corvel.1.gz",
      data + "man/man1/zelvo-widget-host.1.gz",
      data + "doc/zelvo/copyright",
      data + "doc/zelvo/changelog.gz",
      data + "lintian/overrides/zelvo",
  };
  EXPECT_EQ(files, expected) << "no test, benchmark or fuzzer, and nothing missing";

  // The validator must succeed and print nothing on either stream, so a warning fails the test
  // too.
  for (const char* entry : {"com.halvery.corvel.desktop", "com.halvery.corvel.widget.desktop"}) {
    auto run =
        run_program({"desktop-file-validate", usr(root, ZELVO_INSTALL_DATADIR, std::string("applications/") + entry)},
                    {.capture_stderr = true});
    ASSERT_TRUE(run) << run.error();
    EXPECT_TRUE(run->succeeded() && run->out.empty() && run->err.empty()) << entry << ": " << run->out << run->err;
  }
  // --no-net keeps the check offline; only the exit status is checked, so printed hints do not
  // fail it.
  auto meta = run_program({"appstreamcli", "validate", "--no-net", "--explain",
                           usr(root, ZELVO_INSTALL_DATADIR, "metainfo/com.halvery.corvel.metainfo.xml")},
                          {.capture_stderr = true});
  ASSERT_TRUE(meta) << meta.error();
  EXPECT_TRUE(meta->succeeded()) << meta->out << meta->err;

  // What the entries name is there: the programs, by the names Exec gives, and the icon.
  for (const char* entry : {"com.halvery.corvel.desktop", "com.halvery.corvel.widget.desktop"}) {
    const std::string file = usr(root, ZELVO_INSTALL_DATADIR, std::string("applications/") + entry);
    // The program Exec names must be executable in the staged bin folder, found under that exact
    // value.
    EXPECT_EQ(::access(usr(root, ZELVO_INSTALL_BINDIR, entry_value(file, "Exec")).c_str(), X_OK), 0) << entry;
    // The Icon name plus .png must exist among the 128x128 icons.
    EXPECT_TRUE(fs::exists(
        usr(root, ZELVO_INSTALL_DATADIR, "icons/hicolor/128x128/apps/" + entry_value(file, "Icon") + ".png")))
        << entry;
  }
  const std::string icon = usr(root, ZELVO_INSTALL_DATADIR, "icons/hicolor/256x256/apps/com.halvery.corvel.png");
  // identify prints width x height, so the largest installed icon must really be 256 by 256.
  auto size = run_program({"identify", "-format", "%wx%h", icon});
  ASSERT_TRUE(size) << size.error();
  EXPECT_EQ(size->out, "256x256");
}

// A top-level window with this title, waited for.
std::optional<TopLevel> window_titled(const std::string& display, const std::string& title, Process& owner) {
  // Up to 90 seconds, every 200 ms, each top-level window of the display is checked for an exact
  // title match.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
       std::chrono::steady_clock::now() < until;) {
    for (const auto& w : top_level_windows(display)) {
      if (w.title == title) return w;
    }
    // A zero wait only checks; once the owner has ended no window can come, so the search stops
    // with nullopt.
    if (owner.wait(std::chrono::milliseconds(0))) break;  // ended without one
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return std::nullopt;
}

TEST(Installed, TheInstalledProgramsShowWindowsThatTheirEntriesName) {
  testing::TempDir stage;
  RemovedWhateverHappens staged(stage.path());
  const std::string root = stage / "root", home = stage.mkdir("home");
  install_into(root);
  fs::create_directories(kOut);
  // A private X server for this test, logging under kOut.
  XServer x(kOut + "/installed-xvfb.log");
  // Only the system's folders on PATH: the staged programs find their parts from their own place.
  auto env = desktop_environment(x.display(), home);
  // With only system folders on PATH, nothing from the build can be found by name.
  env["PATH"] = "/usr/bin:/bin";
  // The app's command starts from bus_session's arguments with the staged corvel appended; the
  // widget host is started directly.
  auto app_argv = bus_session(stage.path());
  app_argv.push_back(usr(root, ZELVO_INSTALL_BINDIR, "corvel"));
  Process app({app_argv, env, kOut + "/installed-app.log"});
  Process host({{usr(root, ZELVO_INSTALL_BINDIR, "zelvo-widget-host")}, env, kOut + "/installed-widget.log"});

  const std::string applications = usr(root, ZELVO_INSTALL_DATADIR, "applications/");
  // Each expected window pairs its title with the process meant to show it and the entry whose
  // StartupWMClass it must carry.
  const struct {
    const char* title;
    Process& owner;
    std::string entry;
  } windows[] = {{"Zelvo", app, applications + "com.halvery.corvel.desktop"},
                 {"Zelvo (small)", host, applications + "com.halvery.corvel.widget.desktop"}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.title);
    const auto seen = window_titled(x.display(), w.title, w.owner);
    ASSERT_TRUE(seen) << "no window; see " << kOut << "/installed-*.log";
    const std::string wm_class = entry_value(w.entry, "StartupWMClass");
    // Empty means the entry has no such key, which fails before any comparison.
    ASSERT_FALSE(wm_class.empty());
    // Both parts of the window's class, class name and instance, must equal StartupWMClass.
    EXPECT_EQ(seen->class_name, wm_class);
    EXPECT_EQ(seen->instance, wm_class);
  }
  // The page paints after the window maps; give it a moment before the picture.
  std::this_thread::sleep_for(std::chrono::seconds(5));
  // The result is not checked; the picture is only for a person to look at.
  run_program({"import", "-display", x.display(), "-window", "root", kOut + "/installed-desktop.png"});
}

TEST(Installed, AnIconIsConvertedThroughTheInstalledConverter) {
  testing::TempDir stage;
  RemovedWhateverHappens staged(stage.path());
  const std::string root = stage / "root", home = stage.mkdir("home");
  install_into(root);
  // Adds the zelvo_e2e component to the same root, which gives the corvel-automation program
  // started below.
  install_into(root, "zelvo_e2e");  // the automation build, beside the installed corvel
  // A converter on PATH that always fails: only the installed one can give the icon.
  const std::string decoy = stage.write("decoy/corvel-icon-convert", "#!/bin/sh\nexit 1\n");
  ::chmod(decoy.c_str(), 0755);
  // Info.plist names AppIcon as CFBundleIconFile, and the icns below is written under that name.
  const std::string bundle = stage.mkdir("Paint.app");
  stage.write("Paint.app/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIconFile</key><string>AppIcon</string></dict></plist>\n");
  const std::string png = usr(root, ZELVO_INSTALL_DATADIR, "icons/hicolor/256x256/apps/com.halvery.corvel.png");
  // The installed 256 px PNG becomes the icon's only image.
  const std::string body = read_all(png);
  // Writes a 32-bit value most significant byte first, as icns lengths are stored.
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // For a PNG of N bytes: "icns" and the file length N+16, then one ic08 element whose length N+8
  // counts its own 8-byte header.
  stage.write("Paint.app/Contents/Resources/AppIcon.icns",
              "icns" + be32(static_cast<std::uint32_t>(body.size() + 16)) + "ic08" +
                  be32(static_cast<std::uint32_t>(body.size() + 8)) + body);

  fs::create_directories(kOut);
  // The decoy folder is first on PATH, so a lookup by name finds the failing script; a good icon
  // shows the installed converter did the work. The answers path is empty, and the staged
  // automation build is the program run.
  AppSession session(home, "", kOut + "/installed-automation", {{"PATH", stage / "decoy" + ":/usr/bin:/bin"}},
                     usr(root, ZELVO_INSTALL_BINDIR, "corvel-automation"));
  // The answer's value maps each asked path to a data URL.
  const Json answer = call_in_page(*session.wd, "application_icons", {{"paths", {bundle}}});
  ASSERT_TRUE(answer.contains("value")) << answer.dump();
  ASSERT_TRUE(answer["value"].contains(bundle)) << answer.dump();
  const std::string url = answer["value"][bundle].get<std::string>();
  const std::string prefix = "data:image/png;base64,";
  ASSERT_TRUE(url.starts_with(prefix));
  // The base64 after the prefix is decoded to a file so identify can read its size.
  const std::string out = stage.write("icon.png", base64_decode(url.substr(prefix.size())));
  auto size = run_program({"identify", "-format", "%wx%h", out});
  ASSERT_TRUE(size) << size.error();
  EXPECT_EQ(size->out, "128x128") << "the 256-pixel entry, scaled to the icons' 128";
}

}  // namespace
}  // namespace zelvo::e2e
