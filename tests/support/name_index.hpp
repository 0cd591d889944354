#pragma once
// A plocate index of the tests' own, over a fixture folder: no test depends on the machine's.
#include <gtest/gtest.h>

#include <string>

#include "base/child_process.hpp"

namespace zelvo::testing {

// Indexes everything below `root` into `database`: nothing pruned (fixtures live in /tmp, which
// the system's settings leave out) and no visibility check, so the tests' user sees all.
inline void build_name_index(const std::string& root, const std::string& database) {
  auto run = run_program({"updatedb", "--output", database, "--database-root", root, "--require-visibility", "no",
                          "--prunepaths", "", "--prunefs", "", "--prunenames", "", "--prune-bind-mounts", "no"},
                         {.capture_stderr = true});
  ASSERT_TRUE(run) << run.error();
  ASSERT_TRUE(run->succeeded()) << run->err;
}

}  // namespace zelvo::testing
