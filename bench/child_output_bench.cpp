// Peak memory while the index program's output is read, for the two shapes that once grew without
// bound: standard output with no NUL at all, and a failing program's long standard error.
//
//   child_output_bench nonul [MIB=1024]    one entry of MIB MiB with no NUL
//   child_output_bench stderr [MIB=64]     MIB MiB on standard error, then exit status 1
//
// Prints the time taken, the process's peak resident memory before and after (the children's
// own is not counted) and what the reader answered: candidates kept, or the error text's length.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/search_candidates.hpp"

namespace {

long peak_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "nonul";
  const bool to_stderr = mode == "stderr";
  const long mib = argc > 2 ? std::atol(argv[2]) : (to_stderr ? 64 : 1024);
  const std::string bytes = std::to_string(mib * 1024 * 1024);
  const std::string script = to_stderr ? "head -c " + bytes + " /dev/zero | tr '\\0' e >&2; exit 1"
                                       : "head -c " + bytes + " /dev/zero | tr '\\0' a";
  const long before = peak_kib();
  const auto t0 = std::chrono::steady_clock::now();
  auto got = zelvo::read_candidates({"sh", "-c", script}, "", /*explains_failure=*/to_stderr,
                                    std::chrono::minutes(5));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%s, %ld MiB: %.0f ms, peak resident %.1f MiB before, %.1f MiB after; ", mode.c_str(), mib, ms,
              before / 1024.0, peak_kib() / 1024.0);
  if (got) {
    std::printf("%zu candidates kept\n", got->paths.size());
  } else {
    std::printf("error of %zu bytes: %.80s\n", got.error().size(), got.error().c_str());
  }
}
