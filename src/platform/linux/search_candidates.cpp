// Candidates from plocate's index. plocate has no scope of its own, so the reader keeps what lies
// at or below it.
#include <string_view>

#include "base/paths.hpp"
#include "platform/search_candidates.hpp"

namespace zelvo {

namespace {

// plocate reads a pattern with any of * ? [ \ as a glob over the whole name; the search is by
// part of a name, so such a query becomes "*" + the query with those characters escaped + "*".
std::string plocate_pattern(std::string_view query) {
  if (query.find_first_of("*?[]\\") == std::string_view::npos) return std::string(query);
  std::string out = "*";
  for (char c : query) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  out += '*';
  return out;
}

}  // namespace

Result<Candidates> gather_candidates(std::string_view query, std::string_view scope, const CandidateIndex& index,
                                     const OnCandidate& on_kept) {
  std::vector<std::string> argv{"plocate"};
  if (!index.database.empty()) {
    argv.emplace_back("--database");
    argv.emplace_back(index.database);
  }
  for (const char* a : {"--ignore-case", "--basename", "--null", "--"}) argv.emplace_back(a);
  argv.push_back(plocate_pattern(query));
  // The index holds the paths its walk met, never through a link: a home folder reached through
  // one (/home -> /var/home) is found under its real place.
  std::string keep(scope);
  if (!keep.empty() && keep.find('\0') == std::string::npos) {
    if (auto real = canonical_path(keep)) keep = *real;
  }
  // plocate folds letter case by its locale, which is the application's: under Turkish rules "i"
  // and "I" are no pair, and under plain C a query outside ASCII fails. One fixed UTF-8 locale
  // gives every user the same matches.
  return read_candidates(argv, keep, true, index.deadline, on_kept, {"LC_ALL=C.UTF-8"});
}

}  // namespace zelvo
