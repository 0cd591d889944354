// The search by name over a fixture folder with an index of its own, and through a stand-in
// plocate where the index's answer itself is the fixture.
#include <gtest/gtest.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "base/child_process.hpp"
#include "disk/search.hpp"
#include "support/answers.hpp"
#include "support/name_index.hpp"
#include "support/process_ended.hpp"
#include "support/temp_dir.hpp"
#include "support/test_trash.hpp"

namespace zelvo {
namespace {

using namespace std::string_literals;
using Names = std::vector<std::string>;

Names names_of(const SearchResults& r) {
  Names out;
  for (const auto& h : r.hits) out.push_back(h.name);
  return out;
}

const SearchHit* hit_named(const SearchResults& r, std::string_view name) {
  for (const auto& h : r.hits) {
    if (h.name == name) return &h;
  }
  return nullptr;
}

TEST(SearchQuery, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string query, trimmed;
  } cases[] = {
      {"  report  ", "report"},
      {"\t\n\v\f\r report", "report"},
      {"\xE3\x80\x80report\xE3\x80\x80", "report"},  // U+3000
      {"\xC2\xA0\xE2\x80\xAF" "a b\xE2\x80\xA9\xC2\x85", "a b"},  // U+00A0, U+202F, U+2029, U+0085
      {"two  words", "two  words"},
      {"   ", ""},
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},  // U+200B is no White_Space
  };
  for (const auto& c : cases) EXPECT_EQ(trim_query(c.query), c.trimmed) << c.query;
}

// A stand-in plocate on PATH: notes its arguments and prints the test's output file.
class StandInIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    auto script = dir_.write("bin/plocate", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/../args\"\n"
                                            "exec cat \"$(dirname \"$0\")/../out\"\n");
    ::chmod(script.c_str(), 0755);
    dir_.write("out");
    path_.emplace("PATH", (dir_ / "bin" + ":/usr/bin:/bin").c_str());
  }
  std::optional<std::string> args() {
    std::ifstream in(dir_ / "args");
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing::TempDir dir_;
  std::optional<testing::ScopedEnv> path_;
};

TEST_F(StandInIndex, ShortQueriesAskNothingAndTrimmedOnesAreSentBare) {
  for (std::string q : {"", "   ", " a ", "\xE3\x80\x80x\xE3\x80\x80", "\t\xE2\x80\x83"}) {
    auto r = search_files(q, "");
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->hits.empty());
    EXPECT_EQ(r->scanned, 0u);
    EXPECT_FALSE(r->truncated);
  }
  EXPECT_EQ(args(), std::nullopt) << "no index was asked";

  // One character of two bytes is searched, and so is an inner space.
  ASSERT_TRUE(search_files(" \xC3\xA9 ", ""));
  ASSERT_TRUE(search_files("\xE3\x80\x80two words\xE3\x80\x80", "/somewhere"));
  // A folder goes into a glob over the whole path, its glob characters and the query's escaped.
  ASSERT_TRUE(search_files("a*b", "/some[where]"));
  EXPECT_EQ(args(), "--ignore-case\n--basename\n--null\n--\n\xC3\xA9\n"
                    "--ignore-case\n--null\n--\n/somewhere/*two words*\n"
                    "--ignore-case\n--null\n--\n/some\\[where\\]/*a\\*b*\n");
}

TEST_F(StandInIndex, VanishedCandidatesCountButAreNoHits) {
  const std::string real = dir_.write("real.txt", "x");
  struct Case {
    int printed;
    std::uint64_t scanned;
    bool truncated;
  } cases[] = {{3999, 3999, false}, {4000, 4000, true}, {4001, 4000, true}};
  for (const auto& c : cases) {
    std::string out = real + '\0';
    for (int i = 1; i < c.printed; ++i) out += dir_ / ("gone-" + std::to_string(i)) + "\0\0"s;
    dir_.write("out", out);
    auto r = search_files("gone", "");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->scanned, c.scanned) << c.printed << ": empty entries are not counted";
    EXPECT_EQ(r->truncated, c.truncated) << c.printed;
    EXPECT_EQ(names_of(*r), Names{"real.txt"});
  }
}

TEST_F(StandInIndex, TiesKeepTheIndexOrderAcrossEveryBatchOfReads) {
  // Equal names and sizes in 300 folders, printed out of order: the metadata is read in batches
  // in parallel, and the answer must still list ties as the index printed them.
  std::vector<std::string> printed;
  for (int i = 0; i < 300; ++i) printed.push_back(dir_.write("d" + std::to_string((i * 7919) % 300) + "/same.txt", "x"));
  std::string out;
  for (const auto& p : printed) out += p + '\0';
  dir_.write("out", out);
  auto r = search_files("same", "");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->scanned, 300u);
  std::vector<std::string> paths;
  for (const auto& h : r->hits) paths.push_back(h.path);
  EXPECT_EQ(paths, std::vector<std::string>(printed.begin(), printed.begin() + 200));
}

TEST_F(StandInIndex, PathsWithoutAFinalNameAreDropped) {
  dir_.write("out", "/\0"s + dir_.path() + "/..\0"s + dir_.path() + "/bin/\0"s);
  auto r = search_files("xx", "");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->scanned, 3u);
  EXPECT_EQ(names_of(*r), Names{"bin"}) << "a trailing separator still names bin";
}

TEST_F(StandInIndex, AnIndexThatHangsGivesWhatItPrintedMarkedTruncated) {
  const std::string a = dir_.write("report-a.txt", "a"), b = dir_.write("report-b.txt", "bb");
  auto script = dir_.write("bin/plocate", "#!/bin/sh\nprintf '%s\\0%s\\0' '" + a + "' '" + b + "'\nexec sleep 60\n");
  ::chmod(script.c_str(), 0755);
  auto r = search_files("report", "", CandidateIndex{.database = {}, .deadline = std::chrono::seconds(1)});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(names_of(*r), (Names{"report-a.txt", "report-b.txt"}));
  EXPECT_EQ(r->scanned, 2u);
  EXPECT_TRUE(r->truncated) << "the index never finished: these are not all the matches";
}

// An index program that prints its whole answer and exits, leaving a grandchild on its output:
// the answer is whole, not cut at the deadline, and the grandchild is ended with it.
TEST_F(StandInIndex, AnIndexThatLeavesAGrandchildOnItsOutputIsAnsweredWhole) {
  const std::string a = dir_.write("report-a.txt", "a"), b = dir_.write("report-b.txt", "bb");
  auto script = dir_.write("bin/plocate", "#!/bin/sh\nprintf '%s\\0%s\\0' '" + a + "' '" + b + "'\n"
                                          "sleep 1000 &\necho $! > '" + dir_ / "lingering" + "'\nexit 0\n");
  ::chmod(script.c_str(), 0755);
  auto r = search_files("report", "");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(names_of(*r), (Names{"report-a.txt", "report-b.txt"}));
  EXPECT_FALSE(r->truncated) << "the index finished: these are all the matches";
  pid_t lingering = -1;
  std::ifstream(dir_ / "lingering") >> lingering;
  ASSERT_GT(lingering, 0);
  EXPECT_TRUE(testing::process_ended(lingering));
  ::kill(lingering, SIGKILL);
}

TEST_F(StandInIndex, AFailingIndexsLongStandardErrorGivesAShortError) {
  struct Case {
    const char* what;
    std::string err;
    std::string error;
  } cases[] = {
      {"one line", "printf 'plocate: cannot open index\\nsecond\\n'", "plocate: cannot open index"},
      {"64 MiB in one line", "head -c 67108864 /dev/zero | tr '\\0' e",
       std::string(kErrorExcerptBytes, 'e') + "\xE2\x80\xA6"},
      {"64 MiB, then the reason", "head -c 67108864 /dev/zero | tr '\\0' e; printf '\\nplocate: out of memory\\n'",
       "plocate: out of memory"},
  };
  for (const auto& c : cases) {
    auto script = dir_.write("bin/plocate", "#!/bin/sh\n{ " + c.err + "; } >&2\nexit 1\n");
    ::chmod(script.c_str(), 0755);
    auto r = search_files("report", "");
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), "Could not run plocate: " + c.error) << c.what;
  }
}

TEST(SearchIndex, MissingProgramIsTheError) {
  testing::TempDir empty;
  testing::ScopedEnv path("PATH", empty.path().c_str());
  auto r = search_files("report", "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Could not run plocate: No such file or directory (os error 2)");
}

TEST(SearchIndex, AMissingIndexIsAnErrorButNoMatchIsNot) {
  testing::TempDir dir;
  auto r = search_files("report", "", CandidateIndex{dir / "no-such.db"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kIndexNotBuilt) << "a fresh install has no index: the user is told how to build it";
  EXPECT_NE(r.error().find("updatedb"), std::string::npos);
  EXPECT_NE(r.error().find("as root"), std::string::npos);
  // An index that is there but cannot be read is plocate's to explain.
  dir.write("unreadable.db", "not an index");
  auto bad = search_files("report", "", CandidateIndex{dir / "unreadable.db"});
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error(), kIndexNotBuilt);
  EXPECT_TRUE(bad.error().starts_with("Could not run plocate: ")) << bad.error();

  dir.write("root/a.txt");
  testing::build_name_index(dir / "root", dir / "index.db");
  auto none = search_files("report", "", CandidateIndex{dir / "index.db"});
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(none->scanned, 0u);
}

// The real plocate over a fixture folder, with the tests' own index.
class SearchFixture : public ::testing::Test {
 protected:
  std::string root() const { return dir_ / "root"; }
  std::string write(std::string_view rel, std::size_t bytes) { return dir_.write("root/" + std::string(rel), std::string(bytes, 'z')); }
  void index() {
    testing::build_name_index(root(), dir_ / "index.db");
    index_.database = dir_ / "index.db";
  }
  SearchResults search(std::string_view query, std::string_view scope = "") {
    auto r = search_files(query, scope, index_);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : SearchResults{};
  }

  testing::TempDir dir_;
  CandidateIndex index_;
};

TEST_F(SearchFixture, EntriesAsTheyAreAndTheirOrder) {
  write("m/Beta.mp4", 8192);
  write("m/alpha.mp4", 8192);  // same size: "B" sorts before "a" in byte order
  write("m/big.mp4", 65536);
  write("m/small.MP4", 100);
  dir_.mkdir("root/m/Tools.app");
  dir_.mkdir("root/m/mp4 clips");
  // Relative targets: an absolute one as long as a deep TMPDIR makes it takes a block of its own,
  // and the links' sizes, and so the order, would depend on where the fixture lies.
  ::symlink("mp4 clips", (root() + "/m/link-to-mp4-folder").c_str());
  ::symlink("../nowhere", (root() + "/m/dangling.mp4").c_str());
  const std::string old = write("m/old.mp4", 10);
  timeval before1970[2] = {{-86400, 0}, {-86400, 0}};
  ASSERT_EQ(::utimes(old.c_str(), before1970), 0);
  index();

  auto r = search("MP4");
  EXPECT_FALSE(r.truncated);
  EXPECT_EQ(names_of(r), (Names{"big.mp4", "Beta.mp4", "alpha.mp4", "old.mp4", "small.MP4", "dangling.mp4",
                                "link-to-mp4-folder", "mp4 clips"}))
      << "files (links among them) before folders, larger allocation first, then byte order";
  struct stat st;
  ASSERT_EQ(::lstat((root() + "/m/link-to-mp4-folder").c_str(), &st), 0);
  const std::uint64_t link_size = static_cast<std::uint64_t>(st.st_blocks) * 512;

  auto* big = hit_named(r, "big.mp4");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->path, root() + "/m/big.mp4");
  EXPECT_EQ(big->size, 65536u);
  EXPECT_EQ(big->category, 0u);
  ASSERT_EQ(::stat(big->path.c_str(), &st), 0);
  EXPECT_EQ(big->modified, static_cast<std::uint64_t>(st.st_mtim.tv_sec));

  auto* link = hit_named(r, "link-to-mp4-folder");
  EXPECT_FALSE(link->is_dir) << "a link is never a folder here";
  EXPECT_EQ(link->category, 7u) << "from the link's own name";
  EXPECT_EQ(link->size, link_size);
  ASSERT_EQ(::stat((root() + "/m/mp4 clips").c_str(), &st), 0);
  EXPECT_EQ(link->modified, static_cast<std::uint64_t>(st.st_mtim.tv_sec)) << "the target's time";
  EXPECT_EQ(hit_named(r, "dangling.mp4")->modified, std::nullopt);
  EXPECT_EQ(hit_named(r, "dangling.mp4")->category, 0u);
  EXPECT_EQ(hit_named(r, "old.mp4")->modified, std::nullopt) << "before 1970";
  auto* folder = hit_named(r, "mp4 clips");
  EXPECT_TRUE(folder->is_dir);
  EXPECT_EQ(folder->category, 7u);

  auto app = search(".app");
  ASSERT_EQ(names_of(app), Names{"Tools.app"});
  EXPECT_TRUE(app.hits[0].is_dir);
  EXPECT_EQ(app.hits[0].category, 7u) << "a bundle folder is a folder, not an app";
}

// Whether this machine has the locale `name` (scripts/setup makes tr_TR.UTF-8).
bool has_locale(const char* name) {
  locale_t l = ::newlocale(LC_ALL_MASK, name, nullptr);
  if (l) ::freelocale(l);
  return l != nullptr;
}

// The application's locale (the environment its children inherit) changes no match: Turkish rules
// would part "i" from "I", and plain C would refuse every query outside ASCII.
TEST_F(SearchFixture, TheSameMatchesUnderEveryLocale) {
  write("ARCHIVE.ZIP", 1);
  write("INDEX.HTML", 1);
  write("\xC3\x9C" "BERSICHT.txt", 1);  // Ü
  write("notes.txt", 1);
  index();
  const std::pair<const char*, Names> queries[] = {
      {"zip", {"ARCHIVE.ZIP"}},
      {"index", {"INDEX.HTML"}},
      {"\xC3\xBC" "bersicht", {"\xC3\x9C" "BERSICHT.txt"}},  // ü
      {"NOTES", {"notes.txt"}},
  };
  const struct {
    const char* variable;
    const char* locale;
  } settings[] = {{"LC_ALL", "tr_TR.UTF-8"}, {"LANG", "tr_TR.UTF-8"}, {"LC_CTYPE", "tr_TR.UTF-8"},
                  {"LC_ALL", "C"},           {"LANG", "C"},           {"LC_ALL", "C.UTF-8"}};
  bool turkish = has_locale("tr_TR.UTF-8");
  for (const auto& setting : settings) {
    if (!turkish && std::string_view(setting.locale).starts_with("tr_")) continue;
    SCOPED_TRACE(std::string(setting.variable) + "=" + setting.locale);
    testing::ScopedEnv all("LC_ALL", nullptr), ctype("LC_CTYPE", nullptr), lang("LANG", nullptr);
    testing::ScopedEnv set(setting.variable, setting.locale);
    for (const auto& [query, names] : queries) {
      EXPECT_EQ(names_of(search(query)), names) << query;
      EXPECT_EQ(names_of(search(query, root())), names) << query << " in a folder";
    }
  }
  if (!turkish) GTEST_SKIP() << "no tr_TR.UTF-8 locale on this machine (scripts/setup makes it): checked under C only";
}

TEST_F(SearchFixture, TwoHundredLargestFilesOutOfManyAndNoFolder) {
  for (int i = 0; i < 250; ++i) write("many/hit-" + std::to_string(i) + ".bin", 4096 * (1 + i % 25));
  for (int i = 0; i < 10; ++i) dir_.mkdir("root/many/hit-folder-" + std::to_string(i));
  index();
  auto r = search("hit-");
  EXPECT_EQ(r.scanned, 260u);
  ASSERT_EQ(r.hits.size(), 200u);
  EXPECT_TRUE(std::none_of(r.hits.begin(), r.hits.end(), [](auto& h) { return h.is_dir; }));
  EXPECT_TRUE(std::is_sorted(r.hits.begin(), r.hits.end(), [](auto& a, auto& b) { return a.size > b.size; }));
  // 250 files, ten of each size from 1 to 25 pages: the smallest five sizes are left out.
  EXPECT_EQ(r.hits.back().size, 4096u * 6);
}

TEST_F(SearchFixture, ScopeNamesAndGlobCharacters) {
  write("home/u/Notes [draft].txt", 1);
  write("home/u/notes-1.txt", 1);
  write("home/u/a*b.txt", 1);
  write("home/u/axb.txt", 1);
  write("home/ux/notes-2.txt", 1);
  write("home/u/odd\nname-notes.txt", 1);
  index();
  auto sorted = [](SearchResults r) {
    Names n = names_of(r);
    std::sort(n.begin(), n.end());
    return n;
  };
  EXPECT_EQ(sorted(search("NOTES", root() + "/home/u")),
            (Names{"Notes [draft].txt", "notes-1.txt", "odd\nname-notes.txt"}));
  EXPECT_EQ(sorted(search("notes", "")).size(), 4u);
  EXPECT_EQ(sorted(search("[draft]")), Names{"Notes [draft].txt"}) << "brackets are letters, not a glob";
  EXPECT_EQ(sorted(search("a*b")), Names{"a*b.txt"}) << "a star is a letter too";
  // A home reached through a link is searched where it really is.
  ::symlink((root() + "/home").c_str(), (dir_ / "linked-home").c_str());
  EXPECT_EQ(sorted(search("notes", dir_ / "linked-home/u")).size(), 3u);
  auto odd = search("name-notes");
  ASSERT_EQ(odd.hits.size(), 1u);
  EXPECT_EQ(odd.hits[0].path, root() + "/home/u/odd\nname-notes.txt") << "one candidate, not two";
}

// A search in a folder asks the index for that folder's matches only: what matches elsewhere on
// the machine is never printed, so the folder costs no more than the whole machine would.
TEST_F(SearchFixture, AFolderIsAskedOfTheIndexAndMatchesByNameOnly) {
  for (int i = 0; i < 3000; ++i) write("elsewhere/conf-" + std::to_string(i), 1);
  write("home/u/conf.txt", 1);
  write("home/u/My.CONF", 1);
  write("home/u/.config/app/settings.ini", 1);
  write("home/u/.config/app/appconf", 1);
  write("home/u/notes/deep/x.txt", 1);
  index();
  // The real plocate behind a stand-in that keeps a copy of what it printed.
  auto script = dir_.write("bin/plocate", "#!/bin/sh\n/usr/bin/plocate \"$@\" | tee -a '" + dir_ / "printed" + "'\n");
  ::chmod(script.c_str(), 0755);
  testing::ScopedEnv path("PATH", (dir_ / "bin" + ":/usr/bin:/bin").c_str());
  auto printed = [&] {
    std::ifstream in(dir_ / "printed");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(dir_ / "printed");
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), '\0'));
  };

  auto home = search("conf", root() + "/home/u");
  Names names = names_of(home);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Names{".config", "My.CONF", "appconf", "conf.txt"})) << "a match in a folder's name alone is none";
  EXPECT_EQ(home.scanned, 4u);
  EXPECT_LE(printed(), 10u) << "only what lies in the folder is printed, not the 3000 matches elsewhere";

  EXPECT_EQ(search("nothing-here", root() + "/home/u").scanned, 0u);
  EXPECT_EQ(printed(), 0u);
  EXPECT_EQ(search("conf", "").scanned, 3004u);
}

TEST(SearchTrash, HitsInATrashAreMarkedAndWrittenSo) {
  // plocate indexes the user's own Trash by default: here the tests' data folder, which lies
  // outside their home, beside a mount's Trash in the home and a folder merely called Trash.
  const std::string root = testing::test_trash_root();
  const auto put = [](const std::string& path, std::size_t bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << std::string(bytes, 'x');
  };
  put(testing::test_trash_folder() + "/files/report-old.pdf", 9000);
  put(root + "/home/docs/report.pdf", 8000);
  put(root + "/home/usb/.Trash-1000/files/report-usb.pdf", 7000);
  put(root + "/home/usb/Trash/report-kept.pdf", 6000);
  testing::TempDir dir;
  testing::build_name_index(root, dir / "index.db");

  auto r = search_files("report", "", CandidateIndex{dir / "index.db"});
  ASSERT_TRUE(r) << r.error();
  std::map<std::string, bool> got;
  for (const auto& h : r->hits) got[h.name] = h.in_trash;
  EXPECT_EQ(got, (std::map<std::string, bool>{
                     {"report-old.pdf", true}, {"report.pdf", false}, {"report-usb.pdf", true}, {"report-kept.pdf", false}}));
  for (const auto& h : r->hits) {
    const Json j = Json(h);
    EXPECT_EQ(j.contains("in_trash"), h.in_trash) << "written only when true: " << j;
    if (h.in_trash) EXPECT_EQ(j["in_trash"], true);
  }
}

class SearchCommand : public testing::CommandTableTest {};

TEST_F(SearchCommand, AnswersTheRecordsWithTheirKeysInOrder) {
  testing::TempDir dir;
  dir.write("root/holiday.mkv", std::string(5000, 'v'));
  ::symlink("/nowhere", (dir / "root/holiday-link").c_str());
  testing::build_name_index(dir / "root", dir / "index.db");
  // The product asks the system's index; here a stand-in hands the test's index to the real one.
  auto script = dir.write("bin/plocate", "#!/bin/sh\nexec /usr/bin/plocate --database '" + dir / "index.db" + "' \"$@\"\n");
  ::chmod(script.c_str(), 0755);
  testing::ScopedEnv path("PATH", (dir / "bin" + ":/usr/bin:/bin").c_str());

  Answer a = call("search_files", {{"query", " holiday "}, {"scope", dir.path()}});
  ASSERT_TRUE(a.ok) << a.error;
  Json v = a.json();
  EXPECT_EQ(v.dump(), Json::parse(v.dump()).dump());
  std::vector<std::string> keys;
  for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"hits", "scanned", "truncated"}));
  ASSERT_EQ(v["hits"].size(), 2u);
  keys.clear();
  for (auto it = v["hits"][0].begin(); it != v["hits"][0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "size", "is_dir", "category", "modified", "identity"}));
  EXPECT_EQ(v["hits"][0]["name"], "holiday.mkv");
  EXPECT_TRUE(v["hits"][0]["modified"].is_number_unsigned());
  EXPECT_TRUE(v["hits"][1]["modified"].is_null()) << "a dangling link has no time, written as null";
  EXPECT_EQ(v["scanned"], 2);
  EXPECT_EQ(v["truncated"], false);

  Answer outside = call("search_files", {{"query", "holiday"}, {"scope", dir / "elsewhere"}});
  ASSERT_TRUE(outside.ok) << outside.error;
  EXPECT_EQ(outside.json()["scanned"], 0);

  Answer missing = call("search_files", {{"query", "holiday"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error,
            "invalid args `scope` for command `search_files`: command search_files missing required key scope");
  Answer nul = call("search_files", {{"query", "holiday"}, {"scope", "/a\0b"s}});
  EXPECT_FALSE(nul.ok);
  EXPECT_TRUE(nul.error.starts_with("invalid args `scope`")) << nul.error;
}

}  // namespace
}  // namespace zelvo
