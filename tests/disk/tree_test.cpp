#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <thread>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tbb/task_arena.h>

#include "base/child_process.hpp"
#include "disk/scan.hpp"
#include "disk/tree.hpp"
#include "platform/skip_list.hpp"
#include "support/child_output.hpp"
#include "support/temp_dir.hpp"
#include "support/walk_fixture.hpp"

namespace zelvo {
namespace {

using testing::allocated_of;
using testing::ChildRun;
using testing::run_child;
using testing::listing_order;
using testing::sized_file;
using testing::TempDir;

const Node* child_named(const Node& n, std::string_view name) {
  for (const auto& c : n.children) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

Cats sum_of(const std::vector<std::pair<unsigned, std::uint64_t>>& files) {
  Cats c;
  for (auto [cat, size] : files) c.add_file(cat, size);
  return c;
}

TEST(DirTotals, SumsAllocatedBlocksOfEveryFileBelow) {
  TempDir t;
  const auto a = sized_file(t.mkdir("a") + "/x.mp4", 70000);
  const auto b = sized_file(t.mkdir("a/b") + "/y.TXT", 5000);
  const auto c = allocated_of(t.write("z", "q"));
  t.mkdir("a/empty");
  const DirTotals got = dir_totals(t.path());
  EXPECT_EQ(got.size, a + b + c);
  EXPECT_EQ(got.file_count, 3u);
  EXPECT_EQ(got.cats, sum_of({{0, a}, {3, b}, {7, c}}));

  // Of one file, its own size; of a missing path or a skipped one, zeros.
  EXPECT_EQ(dir_totals(t / "a/x.mp4"), (DirTotals{a, 1, sum_of({{0, a}})}));
  EXPECT_EQ(dir_totals(t / "missing"), DirTotals{});
  EXPECT_EQ(dir_totals(std::string(t / "a") + std::string("\0/b", 3)), DirTotals{});
  EXPECT_EQ(dir_totals("/proc"), DirTotals{});
}

TEST(SkipList, ExactWholeTextMatchesOnly) {
  const struct {
    const char* path;
    bool macos, linux_;
  } cases[] = {
      {"/dev", true, true},          {"/net", true, false},         {"/home", true, false},
      {"/Volumes", true, false},     {"/System/Volumes", true, false}, {"/private/var/vm", true, false},
      {"/proc", false, true},        {"/sys", false, true},         {"/run", false, true},
      {"/media", false, true},       {"/mnt", false, true},
      {"/dev/", false, false},       {"/Volumes/Data", false, false}, {"/volumes", false, false},
      {"dev", false, false},         {"//dev", false, false},       {"/System", false, false},
      {"/proc/self", false, false},  {"", false, false},            {"/run\xff", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(skip_lists::listed(c.path, skip_lists::kMacos), c.macos) << c.path;
    EXPECT_EQ(skip_lists::listed(c.path, skip_lists::kLinux), c.linux_) << c.path;
    EXPECT_EQ(should_skip(c.path), skip_lists::listed(c.path, walk_skip_list())) << c.path;
  }
  for (auto list : {std::span<const std::string_view>(skip_lists::kMacos), std::span<const std::string_view>(skip_lists::kLinux)}) {
    for (auto entry : list) EXPECT_LE(entry.size(), skip_lists::kLongestEntry);
  }
#ifndef __APPLE__
  EXPECT_FALSE(build_tree("/proc", 6).has_value());
  EXPECT_FALSE(build_tree("/run", 0).has_value());
  EXPECT_TRUE(build_tree("/run/", 0).has_value()) << "only the exact text is skipped";
#endif
}

TEST(BuildTree, PrunesBelow64KiBAndKeepsTheFirst500LargestFirst) {
  TempDir t;
  const std::string dir = t.mkdir("many");
  if (sized_file(dir + "/probe", 65536) != 65536 || sized_file(dir + "/probe", 61440) != 61440) {
    GTEST_SKIP() << "the temporary folder's file system does not allocate in 4 KiB blocks";
  }
  ::unlink((dir + "/probe").c_str());
  // 600 files of exactly the threshold, a few larger and a few just below it.
  for (int i = 0; i < 600; ++i) sized_file(dir + "/same" + std::to_string(i) + ".jpg", 65536);
  sized_file(dir + "/big.mov", 1 << 20);
  sized_file(dir + "/bigger.mov", 2 << 20);
  for (int i = 0; i < 5; ++i) sized_file(dir + "/small" + std::to_string(i), 61440);

  auto tree = build_tree(dir, 6);
  ASSERT_TRUE(tree);
  const Node& n = tree->node;
  EXPECT_EQ(n.size, 600u * 65536 + (3u << 20) + 5u * 61440);
  EXPECT_EQ(n.file_count, 607u);
  EXPECT_EQ(n.category, 2u) << "dominant by bytes, over the pruned files too";
  ASSERT_EQ(n.children.size(), 500u);
  EXPECT_EQ(n.children[0].name, "bigger.mov");
  EXPECT_EQ(n.children[1].name, "big.mov");
  // Equal sizes keep listing order.
  std::vector<std::string> expected;
  for (const auto& name : listing_order(dir)) {
    if (name.rfind("same", 0) == 0 && expected.size() < 498) expected.push_back(name);
  }
  std::vector<std::string> got;
  for (std::size_t i = 2; i < n.children.size(); ++i) got.push_back(n.children[i].name);
  EXPECT_EQ(got, expected);
  for (const auto& c : n.children) {
    EXPECT_EQ(c.path, dir + "/" + c.name);
    EXPECT_FALSE(c.is_dir);
    EXPECT_EQ(c.file_count, 1u);
    EXPECT_TRUE(c.children.empty());
  }
}

TEST(BuildTree, FoldersOfSmallFilesEmptyAndZeroLengthHaveNoChildren) {
  TempDir t;
  std::uint64_t small = 0;
  for (int i = 0; i < 1000; ++i) small += sized_file(t.mkdir("small") + "/f" + std::to_string(i) + ".py", 4096);
  for (int i = 0; i < 3; ++i) t.write("zeros/z" + std::to_string(i) + ".mp4");
  t.mkdir("empty");
  auto tree = build_tree(t.path(), 6);
  ASSERT_TRUE(tree);
  const Node* s = child_named(tree->node, "small");
  ASSERT_EQ(tree->node.children.size(), 1u);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->is_dir);
  EXPECT_EQ(s->size, small);
  EXPECT_EQ(s->file_count, 1000u);
  EXPECT_EQ(s->category, 4u);
  EXPECT_TRUE(s->children.empty());

  for (const char* name : {"zeros", "empty"}) {
    auto sub = build_tree(t / name, 6);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->node.size, 0u);
    EXPECT_EQ(sub->node.file_count, name == std::string("zeros") ? 3u : 0u);
    EXPECT_EQ(sub->node.category, 7u) << "no bytes: other, whatever the counts";
    EXPECT_TRUE(sub->node.is_dir);
  }
  EXPECT_EQ(tree->cats.count[0], 3u);
  EXPECT_EQ(tree->node.file_count, 1003u);
}

TEST(BuildTree, SymbolicLinksAreLeavesOfTheirOwnSize) {
  TempDir t;
  sized_file(t.mkdir("target") + "/movie.mkv", 1 << 20);
  ASSERT_EQ(::symlink((t / "target").c_str(), (t / "link.app").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (t / "dangling").c_str()), 0);
  const auto link_size = allocated_of(t / "link.app");

  auto leaf = build_tree(t / "link.app", 6);
  ASSERT_TRUE(leaf);
  EXPECT_FALSE(leaf->node.is_dir);
  EXPECT_EQ(leaf->node.size, link_size);
  EXPECT_EQ(leaf->node.file_count, 1u);
  EXPECT_EQ(leaf->node.category, 6u) << "a link takes the category of its own name";
  EXPECT_EQ(leaf->cats, sum_of({{6, link_size}}));

  // Inside a walk: each link counts once, as a file, and the target's tree only once.
  const DirTotals all = dir_totals(t.path());
  EXPECT_EQ(all.file_count, 3u);
  EXPECT_EQ(all.size, (1u << 20) + link_size + allocated_of(t / "dangling"));
  auto tree = build_tree(t.path(), 6);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->node.size, all.size);
  EXPECT_EQ(tree->cats, all.cats);
}

TEST(BuildTree, HardLinksCountOncePerName) {
  TempDir t;
  const auto one = sized_file(t / "a.zip", 300000);
  ASSERT_EQ(::link((t / "a.zip").c_str(), (t / "b.zip").c_str()), 0);
  auto tree = build_tree(t.path(), 6);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->node.size, 2 * one);
  EXPECT_EQ(tree->node.file_count, 2u);
  EXPECT_EQ(tree->node.children.size(), 2u);
  EXPECT_EQ(dir_totals(t.path()).size, 2 * one);
}

TEST(BuildTree, ChildrenDownToFiveLevelsTotalsAtSix) {
  TempDir t;
  // l1/l2/.../l8, each level holding one 64 KiB file and the next level.
  std::string rel;
  std::uint64_t below[10] = {};
  std::uint64_t sizes[10] = {};
  for (int level = 1; level <= 8; ++level) {
    rel += (rel.empty() ? "l" : "/l") + std::to_string(level);
    sizes[level] = sized_file(t.mkdir(rel) + "/f.bin", 65536);
  }
  for (int level = 8; level >= 1; --level) below[level] = below[level + 1] + sizes[level];

  auto tree = build_tree(t.path(), 6);
  ASSERT_TRUE(tree);
  const Node* n = &tree->node;
  EXPECT_EQ(n->size, below[1]);
  for (int level = 1; level <= 6; ++level) {
    const Node* next = child_named(*n, "l" + std::to_string(level));
    ASSERT_TRUE(next) << "level " << level;
    n = next;
    EXPECT_TRUE(n->is_dir);
    EXPECT_EQ(n->size, below[level]) << "level " << level;
    EXPECT_EQ(n->file_count, static_cast<std::uint64_t>(9 - level));
    if (level <= 5) {
      ASSERT_EQ(n->children.size(), 2u) << "level " << level;
      const Node* f = child_named(*n, "f.bin");
      ASSERT_TRUE(f);
      EXPECT_FALSE(f->is_dir);
    } else {
      EXPECT_TRUE(n->children.empty()) << "summarised at the depth limit";
    }
  }
  EXPECT_EQ(tree->cats.bytes[7], below[1]);
  // Depth 0 summarises the root itself.
  auto flat = build_tree(t.path(), 0);
  ASSERT_TRUE(flat);
  EXPECT_TRUE(flat->node.children.empty());
  EXPECT_EQ(flat->node.size, below[1]);
}

TEST(BuildTree, RootNamesAndPathTexts) {
  TempDir t;
  const std::string odd = "bad\xff\xfe\"q\\.txt";
  sized_file(t.mkdir("d") + "/" + odd, 70000);
  auto tree = build_tree(t / "d/", 6);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->node.name, "d");
  EXPECT_EQ(tree->node.path, t / "d/");
  ASSERT_EQ(tree->node.children.size(), 1u);
  EXPECT_EQ(tree->node.children[0].name, "bad\xEF\xBF\xBD\xEF\xBF\xBD\"q\\.txt");
  EXPECT_EQ(tree->node.children[0].path, t / "d/" + tree->node.children[0].name);
  EXPECT_EQ(tree->node.children[0].category, 3u);

  // Without a final component the name is the whole path.
  auto up = build_tree(t / "d/..", 0);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->node.name, t / "d/..");
  EXPECT_EQ(up->node.size, tree->node.size);
  EXPECT_FALSE(build_tree(t / "missing", 6));
  EXPECT_FALSE(build_tree("", 6));
}

// The privilege-dropped side of the unlistable-folder test: this binary started again with the
// variable set prints the walk's figures and ends before any test runs.
const bool kWalkChild = [] {
  if (const char* root = std::getenv("ZELVO_TEST_WALK_CHROOT")) {
    // A walk of "/" inside a small fixture root: what the skip list keeps out is observable.
    if (::chroot(root) != 0 || ::chdir("/") != 0) std::_Exit(5);
    std::string out = std::to_string(dir_totals("/").size) + "\n";
    if (auto tree = build_tree("/", 6)) append_json(out, tree->node);
    (void)::write(1, out.data(), out.size());
    std::_Exit(0);
  }
  const char* path = std::getenv("ZELVO_TEST_WALK_AS_CHILD");
  if (!path) return false;
  const DirTotals totals = dir_totals(path);
  auto tree = build_tree(path, 6);
  std::string out = std::to_string(totals.size) + " " + std::to_string(totals.file_count) + "\n";
  if (tree) {
    append_json(out, tree->node);
    for (unsigned i = 0; i < kCategoryCount; ++i) out += " " + std::to_string(tree->cats.count[i]);
  }
  out += "\n";
  if (auto locked = build_tree(std::string(path) + "/locked", 6)) append_json(out, locked->node);
  (void)::write(1, out.data(), out.size());
  std::_Exit(0);
}();

// The scan of the variable's path, as the command answers it, in both JSON writers' words.
const bool kScanChild = [] {
  const char* path = std::getenv("ZELVO_TEST_SCAN_AS_CHILD");
  if (!path) return false;
  auto scan = scan_directory(path);
  std::string out = scan ? json_text_of(*scan) + "\n" + json_text(Json(*scan)) + "\n" : "error " + scan.error() + "\n";
  (void)::write(1, out.data(), out.size());
  std::_Exit(0);
}();

void make_forest(int dirfd, unsigned depth, unsigned chain);

// A walk under a lowered descriptor limit, in a child so this binary's own limit stays as it is:
// "LIMIT SHAPE PATH [HELD]". Each line it prints is "totals SIZE FILES FAILURE" or
// "scan ok SIZE FILES" or "scan error TEXT".
std::string totals_line(const DirTotals& t) {
  return "totals " + std::to_string(t.size) + " " + std::to_string(t.file_count) + " " +
         std::to_string(static_cast<int>(t.failure)) + "\n";
}
std::string scan_line(const std::string& path) {
  auto scan = scan_directory(path);
  if (!scan) return "scan error " + scan.error() + "\n";
  return "scan ok " + std::to_string(scan->tree.size) + " " + std::to_string(scan->tree.file_count) + "\n";
}

// Takes every free descriptor but `spare` until the returned holder is ended.
std::vector<int> hold_descriptors(int spare) {
  std::vector<int> held;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
  for (int i = 0; i < spare && !held.empty(); ++i) {
    ::close(held.back());
    held.pop_back();
  }
  return held;
}

const bool kLimitedWalkChild = [] {
  const char* request = std::getenv("ZELVO_TEST_WALK_LIMITED");
  if (!request) return false;
  std::istringstream in(request);
  rlim_t limit = 0;
  std::string shape, path;
  int held_before = 0;
  in >> limit >> shape >> path >> held_before;
  struct rlimit lim;
  ::getrlimit(RLIMIT_NOFILE, &lim);
  lim.rlim_cur = limit;
  if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) std::_Exit(6);
  std::string out;
  std::mutex m;
  auto both = [&](auto first, auto second) {
    std::thread a([&] {
      std::string line = first();
      std::lock_guard lock(m);
      out += line;
    });
    std::string line = second();
    a.join();
    out += line;
  };
  if (shape == "one") {
    out += totals_line(dir_totals(path));
    const auto slash = path.rfind('/');
    const int parent = ::open(path.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    out += totals_line(dir_totals_at(parent, path.substr(slash + 1), path));
    ::close(parent);
    out += scan_line(path);
  } else if (shape == "two") {
    both([&] { return scan_line(path); }, [&] { return scan_line(path); });
  } else if (shape == "brief") {
    // All but one descriptor taken while the scan starts, given back 300 ms later.
    std::vector<int> held = hold_descriptors(1);
    std::thread giver([&held] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      for (int fd : held) ::close(fd);
    });
    out += scan_line(path);
    giver.join();
    out += totals_line(dir_totals(path));
  } else if (shape == "beside") {
    // The rest of the program already holds `held_before` descriptors and opens one now and then
    // while the walks run: it must never find none left.
    std::vector<int> program;
    for (int i = 0; i < held_before; ++i) program.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    std::atomic<bool> walking{true};
    int refused = 0;
    std::thread other([&] {
      while (walking) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) ++refused;
        else ::close(fd);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    both([&] { return scan_line(path); }, [&] { return totals_line(dir_totals(path)); });
    walking = false;
    other.join();
    out += "refused " + std::to_string(refused) + "\n";
  } else if (shape == "lasting") {
    std::vector<int> held = hold_descriptors(1);
    both([&] { return scan_line(path); }, [&] { return totals_line(dir_totals(path)); });
  }
  (void)::write(1, out.data(), out.size());
  std::_Exit(0);
}();

// This test binary again, in a child whose `name` is `value`: its standard output and its wait
// status. `prepare` runs in the child first; false ends it with status 3.
ChildRun rerun_self(const char* name, const std::string& value, const std::function<bool()>& prepare = {}) {
  return run_child([&] {
    if (prepare && !prepare()) std::_Exit(3);
    ::setenv(name, value.c_str(), 1);
    ::execl("/proc/self/exe", "disk_tests", static_cast<char*>(nullptr));
  });
}

std::string run_limited(rlim_t limit, const std::string& shape, const std::string& path, int held = 0) {
  const std::string request = std::to_string(limit) + " " + shape + " " + path + " " + std::to_string(held);
  ChildRun run = rerun_self("ZELVO_TEST_WALK_LIMITED", request);
  if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
    run.out += "child ended with status " + std::to_string(run.status);
  }
  return run.out;
}

TEST(DirTotals, ChainsFarDeeperThanTheDescriptorLimitAreExact) {
  // Long names make the paths below any open folder grow fast, so a walk that kept a folder open
  // every few levels would need far more descriptors than the limit on the way down.
  const struct {
    rlim_t limit;
    int depth, name_length;
    const char* shape;
  } cases[] = {{1024, 20000, 250, "one"}, {64, 10000, 100, "two"}, {64, 3000, 1, "one"}};
  for (const auto& c : cases) {
    TempDir t;
    const std::string root = t.mkdir("chain");
    const std::string name(c.name_length, 'd');
    const auto made = testing::make_chain(root, name, c.depth, 997);
    ASSERT_NE(made.files, ~0ull);
    const std::string got = run_limited(c.limit, c.shape, root);
    testing::remove_chain(root, name);

    const std::string totals = "totals " + std::to_string(made.bytes) + " " + std::to_string(made.files) + " 0\n";
    const std::string scan = "scan ok " + std::to_string(made.bytes) + " " + std::to_string(made.files) + "\n";
    const std::string expected = c.shape == std::string("one") ? totals + totals + scan : scan + scan;
    EXPECT_EQ(got, expected) << "limit " << c.limit << ", depth " << c.depth;
  }
}

TEST(DirTotals, AShortageOfDescriptorsIsWaitedOutOrNamed) {
  TempDir t;
  const std::string root = t.mkdir("forest");
  {
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    make_forest(fd, 7, 60);
    ::close(fd);
  }
  const auto expected = testing::find_totals(root);
  ASSERT_EQ(expected.files, 128u);
  const std::string exact = std::to_string(expected.bytes) + " " + std::to_string(expected.files);

  // Given back while the scan waits: the same totals as without the shortage.
  EXPECT_EQ(run_limited(64, "brief", root), "scan ok " + exact + "\ntotals " + exact + " 0\n");

  // Never given back: a failure that names the cause, never short totals passing for the folder's.
  const std::string got = run_limited(64, "lasting", root);
  EXPECT_NE(got.find("scan error Failed to scan: " + root + ": too many open files\n"), std::string::npos) << got;
  EXPECT_NE(got.find(" 1\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("scan ok"), std::string::npos) << got;
}

TEST(DirTotals, WalksLeaveTheRestOfTheProcessDescriptorsToOpen) {
  TempDir t;
  const std::string root = t.mkdir("forest");
  {
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    make_forest(fd, 9, 8);
    ::close(fd);
  }
  const auto expected = testing::find_totals(root);
  const std::string exact = std::to_string(expected.bytes) + " " + std::to_string(expected.files);
  // Two walks at once in a program that already has more than half its limit open.
  const std::string got = run_limited(256, "beside", root, 150);
  EXPECT_NE(got.find("scan ok " + exact + "\n"), std::string::npos) << got;
  EXPECT_NE(got.find("totals " + exact + " 0\n"), std::string::npos) << got;
  EXPECT_NE(got.find("refused 0\n"), std::string::npos) << got;
}

TEST(BuildTree, AFolderThatCannotBeListedIsAnEmptyFolder) {
  TempDir t(testing::Reach::anyone);
  const std::string root = t.mkdir("scan");
  const auto kept = sized_file(root + "/kept.pdf", 100000);
  sized_file(t.mkdir("scan/locked") + "/hidden.mp4", 1 << 20);
  ::chmod((root + "/locked").c_str(), 0);
  const bool root_user = ::geteuid() == 0;
  if (root_user) {
    // Root reads everything: walk as nobody, who owns the fixture but not the locked folder's mode.
    for (const auto& e : std::filesystem::recursive_directory_iterator(t.path())) {
      (void)::lchown(e.path().c_str(), 65534, 65534);
    }
    (void)::chown(t.path().c_str(), 65534, 65534);
  }
  const ChildRun run = rerun_self("ZELVO_TEST_WALK_AS_CHILD", root, [root_user] {
    return !root_user || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
  });
  const std::string& got = run.out;
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;

  const std::string locked = "{\"name\":\"locked\",\"path\":\"" + root + "/locked\",\"size\":0,\"is_dir\":true,"
                             "\"file_count\":0,\"category\":7,\"unreadable\":true,\"identity\":\"";
  EXPECT_EQ(got.substr(0, got.find('\n')), std::to_string(kept) + " 1");
  EXPECT_NE(got.find("\"size\":" + std::to_string(kept) + ",\"is_dir\":true,\"file_count\":1,\"category\":3"),
            std::string::npos)
      << got;
  // Counted as empty, but kept among the children whatever its size, marked, so the page can say so.
  EXPECT_NE(got.substr(0, got.rfind('\n')).find(locked), std::string::npos) << got;
  EXPECT_NE(got.find(" 0 0 0 1 0 0 0 0\n"), std::string::npos) << got;
  // As the root of a walk: an empty folder node, not a failure.
  EXPECT_EQ(got.substr(got.rfind('\n') + 1).rfind(locked, 0), 0u) << got;
}

// Root reads everything: the fixture is handed to nobody, who then walks it.
ChildRun scan_as_nobody(const TempDir& t, const std::string& path) {
  const bool root_user = ::geteuid() == 0;
  if (root_user) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(
             t.path(), std::filesystem::directory_options::skip_permission_denied)) {
      (void)::lchown(e.path().c_str(), 65534, 65534);
    }
    (void)::chown(t.path().c_str(), 65534, 65534);
  }
  return rerun_self("ZELVO_TEST_SCAN_AS_CHILD", path, [root_user] {
    return !root_user || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
  });
}

TEST(ScanDirectory, FoldersThatCannotBeReadAreCountedNamedAndMarked) {
  TempDir t(testing::Reach::anyone);
  const std::string root = t.mkdir("scan");
  const auto kept = sized_file(root + "/kept.pdf", 100000);
  // Each way a folder keeps its content from its reader, at each kind of place in the walk: a
  // child with children, one inside a folder that is read, one below the depth limit (summed,
  // not built), and one nested deeper than the parallel walk goes.
  sized_file(t.mkdir("scan/locked") + "/hidden.mp4", 1 << 20);
  sized_file(t.mkdir("scan/open/sub/locked2") + "/x.mp4", 1 << 20);
  const auto inside = sized_file(root + "/open/sub/seen.pdf", 200000);
  sized_file(t.mkdir("scan/listonly") + "/y.mp4", 1 << 20);
  sized_file(t.mkdir("scan/a/b/c/d/e/f/g/deeplocked") + "/z.mp4", 1 << 20);
  sized_file(t.mkdir("scan/a/b/c/d/e/f/listonly2") + "/v.mp4", 1 << 20);
  std::string chain = root + "/chain";
  for (int i = 0; i < 60; ++i) chain += "/l";
  std::filesystem::create_directories(chain + "/chainlocked");
  sized_file(chain + "/chainlocked/w.mp4", 1 << 20);
  for (const char* locked : {"locked", "open/sub/locked2", "a/b/c/d/e/f/g/deeplocked"}) ::chmod((root + "/" + locked).c_str(), 0);
  ::chmod((chain + "/chainlocked").c_str(), 0);
  // Names listed, their metadata withheld.
  for (const char* listonly : {"listonly", "a/b/c/d/e/f/listonly2"}) ::chmod((root + "/" + listonly).c_str(), 0444);

  const ChildRun run = scan_as_nobody(t, root);
  for (const char* locked : {"locked", "open/sub/locked2", "a/b/c/d/e/f/g/deeplocked"}) ::chmod((root + "/" + locked).c_str(), 0755);
  ::chmod((chain + "/chainlocked").c_str(), 0755);
  for (const char* listonly : {"listonly", "a/b/c/d/e/f/listonly2"}) ::chmod((root + "/" + listonly).c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  const auto nl = run.out.find('\n');
  ASSERT_NE(nl, std::string::npos) << run.out;
  const Json scan = Json::parse(run.out.substr(0, nl));
  // The two writers agree.
  EXPECT_EQ(scan, Json::parse(run.out.substr(nl + 1))) << run.out;

  // The totals leave out all that could not be read.
  EXPECT_EQ(scan["tree"]["size"], kept + inside);
  EXPECT_EQ(scan["tree"]["file_count"], 2u);
  // Every one counted; all but the one too deep to name, named, in path order.
  EXPECT_EQ(scan["unreadable"]["count"], 6u) << scan["unreadable"];
  EXPECT_EQ(scan["unreadable"]["paths"], Json({root + "/a/b/c/d/e/f/g/deeplocked", root + "/a/b/c/d/e/f/listonly2",
                                               root + "/listonly", root + "/locked", root + "/open/sub/locked2"}));
  EXPECT_FALSE(scan["tree"].contains("unreadable"));

  // Marked where they are in the tree, kept although empty; readable folders are not marked.
  auto child = [](const Json& node, const std::string& name) {
    for (const auto& c : node["children"]) {
      if (c["name"] == name) return c;
    }
    return Json();
  };
  for (const char* name : {"locked", "listonly"}) {
    const Json c = child(scan["tree"], name);
    ASSERT_TRUE(c.is_object()) << name << " " << scan["tree"];
    EXPECT_EQ(c["unreadable"], true) << c;
    EXPECT_EQ(c["size"], 0u) << c;
    EXPECT_FALSE(c.contains("children")) << c;
  }
  const Json sub = child(child(scan["tree"], "open"), "sub");
  EXPECT_FALSE(sub.contains("unreadable")) << sub;
  EXPECT_EQ(child(sub, "locked2")["unreadable"], true) << sub;
  EXPECT_FALSE(child(scan["tree"], "open").contains("unreadable"));
}

TEST(ScanDirectory, ARootThatCannotBeReadIsMarkedAndCountedAlone) {
  TempDir t(testing::Reach::anyone);
  const std::string root = t.mkdir("scan");
  sized_file(t.mkdir("scan/inner") + "/hidden.mp4", 1 << 20);
  ::chmod(root.c_str(), 0);
  const ChildRun run = scan_as_nobody(t, root);
  ::chmod(root.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  const Json scan = Json::parse(run.out.substr(0, run.out.find('\n')));
  EXPECT_EQ(scan["tree"]["unreadable"], true) << scan;
  EXPECT_EQ(scan["tree"]["size"], 0u);
  EXPECT_FALSE(scan["tree"].contains("children"));
  EXPECT_EQ(scan["unreadable"], Json({{"count", 1}, {"paths", {root}}}));
}

TEST(ScanDirectory, NamesTheFirstFewUnreadableFoldersAndCountsTheRest) {
  TempDir t(testing::Reach::anyone);
  const std::string root = t.mkdir("scan");
  std::vector<std::string> all;
  for (int i = 0; i < 14; ++i) {
    all.push_back(t.mkdir("scan/locked" + std::to_string(100 + i)));
    ::chmod(all.back().c_str(), 0);
  }
  const ChildRun run = scan_as_nobody(t, root);
  for (const auto& d : all) ::chmod(d.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  const Json scan = Json::parse(run.out.substr(0, run.out.find('\n')));
  EXPECT_EQ(scan["unreadable"]["count"], 14u);
  const auto named = scan["unreadable"]["paths"].get<std::vector<std::string>>();
  ASSERT_EQ(named.size(), kNamedUnreadable);
  EXPECT_TRUE(std::is_sorted(named.begin(), named.end()));
  EXPECT_EQ(std::adjacent_find(named.begin(), named.end()), named.end());
  for (const auto& p : named) EXPECT_NE(std::find(all.begin(), all.end(), p), all.end()) << p;
  EXPECT_EQ(scan["tree"]["children"].size(), 14u) << "every one kept, whatever its size";
}

TEST(ScanDirectory, NothingUnreadableAddsNoKey) {
  TempDir t;
  sized_file(t.mkdir("scan/open") + "/a.mp4", 1 << 20);
  auto scan = scan_directory(t / "scan");
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->unreadable.count, 0u);
  const Json j = Json::parse(json_text_of(*scan));
  EXPECT_FALSE(j.contains("unreadable"));
  EXPECT_FALSE(j["tree"]["children"][0].contains("unreadable"));
  EXPECT_EQ(Json(*scan), j);
}

#ifndef __APPLE__
TEST(BuildTree, AWalkOfTheRootNeverEntersTheSkippedFolders) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to change its root folder";
  TempDir t;
  std::uint64_t walked = 0;
  for (const char* rel : {"home/u/song.mp3", "Volumes/v.bin", "net/n.bin", "devices/d.bin", "proc1/p.bin"}) {
    const std::string file = t / rel;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    walked += sized_file(file, 70000);
  }
  for (const char* dir : {"dev", "proc", "sys", "run", "media", "mnt"}) sized_file(t.mkdir(dir) + "/x.bin", 1 << 20);
  const ChildRun run = run_child([&] {
    ::setenv("ZELVO_TEST_WALK_CHROOT", t.path().c_str(), 1);
    ::execl("/proc/self/exe", "disk_tests", static_cast<char*>(nullptr));
  });
  const std::string& got = run.out;
  const int status = run.status;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(got.substr(0, got.find('\n')), std::to_string(walked));
  const Json tree = Json::parse(got.substr(got.find('\n') + 1));
  EXPECT_EQ(tree["name"], "/");
  EXPECT_EQ(tree["path"], "/");
  EXPECT_EQ(tree["size"], walked);
  std::vector<std::string> names;
  for (const auto& c : tree["children"]) names.push_back(c["name"]);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Volumes", "devices", "home", "net", "proc1"}));
  EXPECT_EQ(tree["children"][0]["path"].get<std::string>().front(), '/');
}
#endif

TEST(DirTotals, AChainThousandsOfFoldersDeepWithFewDescriptors) {
  TempDir t;
  constexpr int kLevels = 5000;
  // Built relative to descriptors: the chain's paths are far longer than a path may be.
  int fd = ::open(t.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::uint64_t expected = 0;
  std::uint64_t files = 0;
  for (int level = 1; level <= kLevels; ++level) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << level;
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(next, 0);
    ::close(fd);
    fd = next;
    if (level % 97 == 0 || level == kLevels) {
      const int f = ::openat(fd, "f.txt", O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(f, 0);
      ASSERT_EQ(::write(f, "hello", 5), 5);
      struct stat st;
      ::fstat(f, &st);
      ::close(f);
      expected += static_cast<std::uint64_t>(st.st_blocks) * 512;
      ++files;
    }
  }
  ::close(fd);

  // One descriptor per level would run out long before the bottom.
  struct rlimit old;
  ::getrlimit(RLIMIT_NOFILE, &old);
  struct rlimit low = old;
  low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 256);
  ::setrlimit(RLIMIT_NOFILE, &low);
  const DirTotals totals = dir_totals(t.path());
  auto tree = build_tree(t.path(), 6);
  auto scan = scan_directory(t.path());
  ::setrlimit(RLIMIT_NOFILE, &old);

  EXPECT_EQ(totals.size, expected);
  EXPECT_EQ(totals.file_count, files);
  EXPECT_EQ(totals.cats.count[3], files);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->node.size, expected);
  EXPECT_EQ(tree->node.file_count, files);
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->tree.file_count, files);

  // Taken down from the bottom up, relative to descriptors as it was built.
  fd = ::open(t.path().c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 1; level <= kLevels; ++level) {
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  for (int level = kLevels; level >= 1; --level) {
    ::unlinkat(fd, "f.txt", 0);
    const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ::unlinkat(up, "d", AT_REMOVEDIR);
    fd = up;
  }
  ::close(fd);
}

// A binary tree `depth` levels deep whose every leaf is a chain of `chain` folders ending in a
// file: walks keep a folder open per level on every thread, far more than a lowered limit allows.
void make_forest(int dirfd, unsigned depth, unsigned chain) {
  if (depth == 0) {
    int fd = ::dup(dirfd);
    for (unsigned i = 0; i < chain; ++i) {
      ASSERT_EQ(::mkdirat(fd, "c", 0755), 0);
      const int next = ::openat(fd, "c", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    const int f = ::openat(fd, "leaf.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(f, "leaf", 4), 4);
    ::close(f);
    ::close(fd);
    return;
  }
  for (const char* side : {"l", "r"}) {
    ASSERT_EQ(::mkdirat(dirfd, side, 0755), 0);
    const int fd = ::openat(dirfd, side, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    make_forest(fd, depth - 1, chain);
    ::close(fd);
  }
}

TEST(DirTotals, ExactWhenTheProcessRunsShortOfDescriptors) {
  TempDir t;
  const std::string root = t.mkdir("forest");
  {
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    make_forest(fd, 9, 40);
    ::close(fd);
  }
  const auto expected = testing::find_totals(root);
  ASSERT_EQ(expected.files, 512u);

  const struct {
    int threads;
    rlim_t limit;
  } cases[] = {{8, 320}, {4, 160}, {8, 64}};
  for (const auto& c : cases) {
    struct rlimit old;
    ::getrlimit(RLIMIT_NOFILE, &old);
    struct rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, c.limit);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    DirTotals totals;
    std::optional<Tree> tree;
    tbb::task_arena arena(c.threads);
    arena.execute([&] {
      totals = dir_totals(root);
      tree = build_tree(root, 6);
    });
    ::setrlimit(RLIMIT_NOFILE, &old);

    EXPECT_EQ(totals.size, expected.bytes) << c.threads << " threads, limit " << c.limit;
    EXPECT_EQ(totals.file_count, expected.files) << c.threads << " threads, limit " << c.limit;
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->node.size, expected.bytes) << c.threads << " threads, limit " << c.limit;
    EXPECT_EQ(tree->node.file_count, expected.files) << c.threads << " threads, limit " << c.limit;
  }
}

}  // namespace
}  // namespace zelvo
