// Every native command answers through the page's bridge in the real application: each of the 19
// names called once with valid arguments against a fixture home, and each answer's shape checked
// against the answer kept for it in wire/, which the page's own test checks against its record
// types: a field named differently on either side fails one of the two.
// What they remove or stop is the test's own: a file and an application bundle with its support
// folder in the fixture home, and a `sleep` the test started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <map>
#include <set>
#include <thread>

#include "e2e/harness.hpp"
#include "support/name_index.hpp"
#include "support/temp_dir.hpp"

namespace zelvo::e2e {
namespace {

const std::string kBuild = ZELVO_BUILD_DIR;
const std::string kOut = kBuild + "/e2e";

std::set<std::string> keys(const Json& record) {
  std::set<std::string> out;
  if (record.is_object()) {
    for (const auto& [key, _] : record.items()) out.insert(key);
  }
  return out;
}

// Where each value lies in an answer and of what kind: "a.b" for a key, "[]" for every element of an
// array, so that the shape does not depend on how many rows there are. A record's kind is its set
// of keys, so each row of a list is told apart by the keys it has. A key that is itself a path (the
// icons' record) stands as "<path>".
using Shape = std::map<std::string, std::set<std::string>>;
std::string key_name(const std::string& key) { return key.starts_with('/') ? "<path>" : key; }
void shape_of(const Json& v, const std::string& at, Shape& out) {
  if (v.is_object()) {
    std::set<std::string> names;
    for (const auto& [key, item] : v.items()) names.insert(key_name(key));
    std::string kind = "{";
    for (const auto& n : names) kind += n + ",";
    out[at].insert(kind + "}");
    for (const auto& [key, item] : v.items()) shape_of(item, at + "." + key_name(key), out);
  } else if (v.is_array()) {
    out[at].insert("array");
    for (const auto& item : v) shape_of(item, at + "[]", out);
  } else {
    out[at].insert(v.is_null() ? "null" : v.is_number() ? "number" : v.is_boolean() ? "boolean" : "string");
  }
}

// What differs between the kept answer's shape and this one's: places only one has, a record with
// a set of keys that the kept answer has nowhere at its place, and kinds of value that differ where
// neither is only null (a reading that was not known, on this machine or at that time).
std::vector<std::string> shape_differences(const Json& kept, const Json& now) {
  Shape a, b;
  shape_of(kept, "", a);
  shape_of(now, "", b);
  std::vector<std::string> out;
  auto records = [](const std::set<std::string>& kinds) {
    std::set<std::string> r;
    for (const auto& k : kinds) {
      if (k.starts_with('{')) r.insert(k);
    }
    return r;
  };
  for (const auto& [at, kinds] : a) {
    auto other = b.find(at);
    if (other == b.end()) {
      out.push_back("missing " + at);
      continue;
    }
    for (const auto& keys : records(other->second)) {
      if (!kinds.count(keys)) out.push_back("a record with the keys " + keys + " at " + at);
    }
    std::set<std::string> x, y;
    for (const auto& k : kinds) x.insert(k.starts_with('{') ? "object" : k);
    for (const auto& k : other->second) y.insert(k.starts_with('{') ? "object" : k);
    x.erase("null");
    y.erase("null");
    if (!x.empty() && !y.empty() && x != y) out.push_back("other kind at " + at);
  }
  for (const auto& [at, kinds] : b) {
    if (!a.count(at)) out.push_back("not kept: " + at);
  }
  return out;
}

bool all_numbers(const Json& record, std::initializer_list<const char*> names) {
  return std::all_of(names.begin(), names.end(),
                     [&](const char* n) { return record.contains(n) && record[n].is_number(); });
}

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint64_t allocated(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : 0;
}


class CommandsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(kOut);
    home_.write("Documents/quarterly report.pdf", std::string(1 << 20, 'p'));
    home_.write("Videos/clip.mkv", std::string(2 << 20, 'v'));
    trash_me_ = home_.write("scratch.bin", std::string(300 << 10, 's'));
    home_.mkdir(".local/share/Trash");
    // A project with its dependency folder, for the developer report.
    home_.write("code/site/package.json", "{}");
    home_.write("code/site/node_modules/left-pad/index.js", std::string(200 << 10, 'j'));
    // An application of the user's own, with an icon and a support folder.
    app_ = home_.mkdir("Applications/Fixture Notes.app");
    home_.write("Applications/Fixture Notes.app/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleIdentifier</key><string>org.example.fixturenotes</string>
  <key>CFBundleName</key><string>Fixture Notes</string>
  <key>CFBundleShortVersionString</key><string>2.1</string>
  <key>CFBundleIconFile</key><string>AppIcon.png</string>
</dict>
</plist>
)");
    home_.write("Applications/Fixture Notes.app/Contents/Resources/AppIcon.png",
                read_all(kBuild + "/icons/128x128.png"));
    home_.write("Applications/Fixture Notes.app/Contents/MacOS/notes", std::string(100 << 10, 'x'));
    support_ = home_.write("Library/Application Support/org.example.fixturenotes/notes.db", std::string(64 << 10, 'd'));
    support_ = std::filesystem::path(support_).parent_path();

    // The name index and the file manager are the test's own, as in the search test.
    testing::build_name_index(home_.path(), tools_ / "index.db");
    auto plocate = tools_.write("bin/plocate",
                                "#!/bin/sh\nexec /usr/bin/plocate --database '" + tools_ / "index.db" + "' \"$@\"\n");
    ::chmod(plocate.c_str(), 0755);
    // A battery, so its record is answered whatever machine the test runs on.
    for (auto [file, text] : {std::pair{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "81"},
                              {"energy_full", "50000000"}, {"energy_now", "40500000"}, {"power_now", "9000000"},
                              {"voltage_now", "12100000"}, {"cycle_count", "212"}}) {
      tools_.write(std::string("power_supply/BAT0/") + file, std::string(text) + "\n");
    }
    home_.write(".local/share/dbus-1/services/org.freedesktop.FileManager1.service",
                "[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=" + std::string(ZELVO_FILE_MANAGER) + " " +
                    shown_ + "\n");
    const char* path = std::getenv("PATH");
    session_.emplace(home_.path(), home_.write("dialog-answers"), kOut + "/commands",
                     std::map<std::string, std::optional<std::string>>{
                         {"PATH", tools_ / "bin" + ":" + (path ? path : "/usr/bin:/bin")},
                         {"ZELVO_TEST_POWER_SUPPLY", tools_ / "power_supply"}});
    ASSERT_EQ(wait_in_page(wd(), "return !!document.querySelector('aside.sidebar')"), true);
  }
  void TearDown() override { session_.reset(); }

  // The command's value; a rejection fails the test with its text.
  Json value(const std::string& cmd, const Json& args = Json::object()) {
    Json answer = call_in_page(wd(), cmd, args);
    called_.insert(cmd);
    EXPECT_TRUE(answer.contains("value")) << cmd << " " << args << ": " << answer;
    if (answer.contains("value") && !answers_.count(cmd)) answers_[cmd] = answer["value"];
    return answer.contains("value") ? answer["value"] : Json();
  }

  // Each command's first answer beside the one kept for it; written out too, to e2e/wire/ in the
  // build, where a changed answer is taken from to be kept instead (the test's home written as
  // /home/user, long lists cut to rows that show each set of keys once).
  void check_kept_answers() {
    std::filesystem::create_directories(kOut + "/wire");
    for (const auto& [cmd, answer] : answers_) {
      std::ofstream(kOut + "/wire/" + cmd + ".json") << answer.dump(2) << '\n';
      std::ifstream in(std::string(ZELVO_WIRE_FIXTURES) + "/" + cmd + ".json");
      if (!in) {
        ADD_FAILURE() << "no answer kept for " << cmd;
        continue;
      }
      const Json kept = Json::parse(in);
      const auto differences = shape_differences(kept, answer);
      EXPECT_TRUE(differences.empty()) << cmd << ": " << ::testing::PrintToString(differences) << "\n" << answer.dump();
    }
    for (const auto& e : std::filesystem::directory_iterator(ZELVO_WIRE_FIXTURES)) {
      EXPECT_TRUE(answers_.count(e.path().stem().string())) << "kept for no command: " << e.path();
    }
  }

  testing::TempDir home_;
  testing::TempDir tools_;
  std::string shown_ = tools_ / "shown";
  std::string trash_me_, app_, support_;
  std::set<std::string> called_;
  std::map<std::string, Json> answers_;
  std::optional<AppSession> session_;
  WebDriver& wd() { return *session_->wd; }
};

TEST_F(CommandsE2E, EachOfTheNineteenCommandsAnswersThroughThePage) {
  const std::string home = home_.path();

  // The quick ones.
  EXPECT_EQ(value("home_dir"), home);
  EXPECT_EQ(value("platform"), "linux");
  Json disk = value("disk_stats");
  for (const auto& [name, place] : disk["places"].items()) {
    EXPECT_TRUE(place.is_string() && place.get<std::string>().starts_with('/')) << name << ": " << place;
  }
  EXPECT_TRUE(disk["name"].is_string() && all_numbers(disk, {"total", "used", "available"})) << disk;
  EXPECT_EQ(disk["trash"], home + "/.local/share/Trash") << disk;
  EXPECT_EQ(value("is_translocated"), false);
  EXPECT_EQ(value("has_full_disk_access"), true);
  EXPECT_EQ(value("open_full_disk_access_settings"), nullptr);
  EXPECT_EQ(value("reveal_in_finder", {{"path", home + "/Videos/clip.mkv"}}), nullptr);
  const std::string uri = "file://" + home + "/Videos/clip.mkv\n";
  // The file manager is started on the bus when first asked, later on a busy machine.
  for (auto end = std::chrono::steady_clock::now() + 60s; read_all(shown_) != uri && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(read_all(shown_), uri);
  // Nothing is shown for what is not there, and the answer says so.
  EXPECT_EQ(call_in_page(wd(), "reveal_in_finder", {{"path", home + "/no-such-item"}})["text"],
            "Path does not exist: " + home + "/no-such-item");

  // Disk analysis.
  Json scan = value("scan_directory", {{"path", home}});
  EXPECT_EQ(scan["tree"]["path"], home);
  EXPECT_TRUE(scan["tree"]["identity"].is_string()) << scan["tree"]["identity"];
  Json category_keys = Json::array();
  for (const auto& c : scan["categories"]) {
    category_keys.push_back(c["key"]);
  }
  EXPECT_EQ(category_keys, Json({"video", "audio", "image", "document", "developer", "archive", "app", "other"}));
  bool has_videos = false;
  for (const auto& child : scan["tree"]["children"]) has_videos = has_videos || child["name"] == "Videos";
  EXPECT_TRUE(has_videos);

  Json found = value("search_files", {{"query", "quarterly"}, {"scope", home}});
  ASSERT_EQ(found["hits"].size(), 1u) << found;
  EXPECT_EQ(found["hits"][0]["path"], home + "/Documents/quarterly report.pdf");

  Json junk = value("scan_developer_junk", {{"root", home}});
  bool node_modules = false;
  for (const auto& g : junk["groups"]) {
    for (const auto& item : g["items"]) {
      node_modules = node_modules || item["path"] == home + "/code/site/node_modules";
    }
  }
  EXPECT_TRUE(node_modules) << junk;

  // Applications.
  Json apps = value("list_applications");
  ASSERT_TRUE(apps.is_array()) << apps;
  auto fixture = std::find_if(apps.begin(), apps.end(), [&](const Json& a) { return a["path"] == app_; });
  ASSERT_NE(fixture, apps.end()) << apps;
  EXPECT_EQ((*fixture)["bundle_id"], "org.example.fixturenotes");
  EXPECT_EQ((*fixture)["version"], "2.1");

  Json detail = value("application_detail", {{"path", app_}});
  ASSERT_EQ(detail["related"].size(), 1u) << detail;
  EXPECT_EQ(detail["related"][0]["path"], support_);
  EXPECT_EQ(detail["related"][0]["removable"], true);

  Json icons = value("application_icons", {{"paths", {app_}}});
  ASSERT_TRUE(icons.is_object()) << icons;
  EXPECT_EQ(keys(icons), (std::set<std::string>{app_}));
  EXPECT_TRUE(icons[app_].get<std::string>().starts_with("data:image/png;base64,iVBORw0KGgo")) << icons;

  // The system monitor.
  Json stats = value("system_stats");
  EXPECT_TRUE(all_numbers(stats["memory"], {"total", "used", "available", "swap_total", "swap_used"}))
      << stats["memory"];
  ASSERT_TRUE(stats["processes"].is_array() && !stats["processes"].empty());
  for (const char* list : {"process_energy", "process_network"}) {
    Json rows = std::string(list) == "process_energy" ? value(list, {{"force", true}}) : value(list);
    ASSERT_TRUE(rows.is_array()) << list << ": " << rows;
    // The application itself keeps the processor busy and talks TCP with the driver: never empty.
    EXPECT_FALSE(rows.empty()) << list;
    EXPECT_LE(rows.size(), 20u) << list;
  }

  // Stopping a process the test started.
  Spawn sleep;
  sleep.argv = {"sleep", "300"};
  Process sleeper(sleep);
  EXPECT_EQ(value("kill_process", {{"pid", sleeper.pid()}, {"force", false}}), nullptr);
  auto status = sleeper.wait(30s);
  ASSERT_TRUE(status) << "the sleep is still running";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;

  // Removals, into the fixture Trash.
  const std::uint64_t scratch = allocated(trash_me_);
  Json freed = value("delete_to_trash", {{"paths", {trash_me_}}});
  ASSERT_TRUE(freed.is_number_unsigned()) << freed;
  EXPECT_EQ(freed.get<std::uint64_t>(), scratch);
  EXPECT_FALSE(std::filesystem::exists(trash_me_));
  EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/Trash/files/scratch.bin"));

  // Outside the application and library folders: a refusal in words, and nothing moved.
  Json refused =
      call_in_page(wd(), "uninstall_application", {{"appPath", home + "/Documents"}, {"relatedPaths", Json::array()}});
  EXPECT_EQ(refused, Json({{"rejectedWith", "string"},
                           {"text", "Refusing to remove " + home +
                                        "/Documents: it is outside the application and "
                                        "library folders."}}));
  EXPECT_TRUE(std::filesystem::exists(home + "/Documents/quarterly report.pdf"));
  Json uninstalled = value("uninstall_application", {{"appPath", app_}, {"relatedPaths", {support_}}});
  ASSERT_TRUE(uninstalled.is_number_unsigned()) << uninstalled;
  EXPECT_GE(uninstalled.get<std::uint64_t>(), std::uint64_t{(100 + 64) << 10});
  EXPECT_FALSE(std::filesystem::exists(app_));
  EXPECT_FALSE(std::filesystem::exists(support_));
  EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/Trash/files/Fixture Notes.app"));
  EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/Trash/files/org.example.fixturenotes"));

  EXPECT_EQ(called_.size(), 19u);
  check_kept_answers();
}

}  // namespace
}  // namespace zelvo::e2e
