#include "platform/search_candidates.hpp"

#include <cerrno>

#include "platform/child_process.hpp"
#include "platform/os_error.hpp"

namespace zelvo {

Result<Candidates> read_candidates(const std::vector<std::string>& argv, std::string_view keep_scope) {
  const std::string lead = "Could not run " + (argv.empty() ? std::string() : argv.front()) + ": ";
  // A NUL would silently cut the argument short on its way to the program.
  for (const auto& a : argv) {
    if (a.find('\0') != std::string::npos) return Error{lead + os_error_text(EINVAL)};
  }
  if (keep_scope.find('\0') != std::string_view::npos) return Error{lead + os_error_text(EINVAL)};
  CandidateReader reader(keep_scope);
  RunOptions options;
  options.on_output = [&](std::string_view bytes) { return reader.feed(bytes); };
  auto run = run_program(argv, options);
  if (!run) return Error{lead + run.error()};
  return reader.finish();
}

}  // namespace zelvo
