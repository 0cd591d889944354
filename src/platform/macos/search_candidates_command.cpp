#include "platform/macos/search_candidates_command.hpp"

namespace zelvo::macos {

std::vector<std::string> mdfind_argv(std::string_view query, std::string_view scope) {
  // -0 separates paths with NUL instead of a newline, which a file name may contain.
  std::vector<std::string> argv{"mdfind", "-0"};
  if (!scope.empty()) {
    argv.emplace_back("-onlyin");
    argv.emplace_back(scope);
  }
  argv.emplace_back("-name");
  argv.emplace_back(query);
  return argv;
}

}  // namespace zelvo::macos
