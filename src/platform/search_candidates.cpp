#include "platform/search_candidates.hpp"

#include <cerrno>

#include "base/child_process.hpp"
#include "base/os_error.hpp"

namespace zelvo {

Result<Candidates> read_candidates(const std::vector<std::string>& argv, std::string_view keep_scope,
                                   bool explains_failure, std::chrono::milliseconds deadline,
                                   const OnCandidate& on_kept, const std::vector<std::string>& environment,
                                   std::string_view name_part) {
  const std::string lead = "Could not run " + (argv.empty() ? std::string() : argv.front()) + ": ";
  // A NUL would silently cut the argument short on its way to the program.
  for (const auto& a : argv) {
    if (a.find('\0') != std::string::npos) return Error{lead + os_error_text(EINVAL)};
  }
  if (keep_scope.find('\0') != std::string_view::npos) return Error{lead + os_error_text(EINVAL)};
  CandidateReader reader(keep_scope, on_kept, name_part);
  RunOptions options;
  options.capture_stderr = explains_failure;
  options.timeout = deadline;
  options.environment = environment;
  options.on_output = [&](std::string_view bytes) { return reader.feed(bytes); };
  auto run = run_program(argv, options);
  if (!run) return Error{lead + run.error()};
  if (run->timed_out) {
    // Only the start of the answer: marked so, and an empty start is no answer at all, never
    // "nothing matches".
    auto got = reader.finish(false);
    if (got.paths.empty()) {
      return Error{lead + "no answer within " + std::to_string((deadline.count() + 999) / 1000) + " s"};
    }
    got.truncated = true;
    return got;
  }
  auto got = reader.finish();
  if (explains_failure && got.paths.empty() && !run->stopped && !run->succeeded()) {
    std::string why = stderr_reason(*run);
    if (!why.empty()) return Error{lead + why};
  }
  return got;
}

}  // namespace zelvo
