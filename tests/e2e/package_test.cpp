// The Debian package CPack makes from the install rules, as Debian's own checker sees it: no
// error and no warning, and no maintainer scripts (nothing in it needs one).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "base/child_process.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// One test, so the package is made once: `cpack -G DEB` as a person runs it in build/, with its
// output in the test's own folder.
TEST(DebianPackage, LintianReportsNoErrorOrWarningAndThereAreNoMaintainerScripts) {
  zelvo::testing::TempDir dir;
  auto made = zelvo::run_program(
      {ZELVO_CPACK, "-G", "DEB", "--config", std::string(ZELVO_BUILD_DIR) + "/CPackConfig.cmake", "-B", dir.path()},
      {.timeout = std::chrono::seconds(100), .capture_stderr = true});
  ASSERT_TRUE(made) << made.error();
  ASSERT_TRUE(made->succeeded()) << made->out << made->err;
  std::string deb;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    if (e.path().extension() == ".deb") deb = e.path().string();
  }
  ASSERT_FALSE(deb.empty()) << "cpack made no .deb: " << made->out;

  // lintian leaves a file of its own in the temporary folder: the test's, so it goes with it.
  auto lint = zelvo::run_program({"env", "TMPDIR=" + dir.path(), "lintian", "--fail-on", "error,warning", deb},
                                 {.timeout = std::chrono::seconds(100), .capture_stderr = true});
  ASSERT_TRUE(lint) << lint.error() << " (scripts/setup installs lintian)";
  std::string complaints;
  for (const auto& line : lines_of(lint->out)) {
    if (line.starts_with("E: ") || line.starts_with("W: ")) complaints += line + "\n";
  }
  EXPECT_EQ(complaints, "");
  EXPECT_TRUE(lint->succeeded()) << lint->out << lint->err;

  // CPack writes ldconfig into postinst and postrm when it takes a file for a system library.
  auto control = zelvo::run_program({"dpkg-deb", "--ctrl-tarfile", deb});
  ASSERT_TRUE(control && control->succeeded());
  auto members = zelvo::run_program({"tar", "-tf", dir.write("control.tar", control->out)});
  ASSERT_TRUE(members && members->succeeded());
  EXPECT_EQ(lines_of(members->out), (std::set<std::string>{"./control", "./md5sums"}));
}

}  // namespace
