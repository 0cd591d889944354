// Candidates from plocate's index. plocate has no scope of its own: the reader keeps what lies at
// or below it.
#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "base/paths.hpp"
#include "platform/search_candidates.hpp"

namespace zelvo {

namespace {

// A text as plocate's glob reads it literally: each of * ? [ ] \ escaped.
std::string glob_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// plocate reads a pattern with any of * ? [ \ as a glob over the whole name; the search is by
// part of a name, so such a query becomes "*" + the query with those characters escaped + "*".
std::string plocate_pattern(std::string_view query) {
  if (query.find_first_of("*?[]\\") == std::string_view::npos) return std::string(query);
  return "*" + glob_literal(query) + "*";
}

// Where plocate keeps the system's index. Installing plocate builds none: the first one comes from
// its daily timer, or from updatedb run by hand.
constexpr const char* kSystemIndex = "/var/lib/plocate/plocate.db";

bool index_missing(const std::string& database) {
  struct stat st {};
  return ::stat(database.empty() ? kSystemIndex : database.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

Result<Candidates> gather_candidates(std::string_view query, std::string_view scope, const CandidateIndex& index,
                                     const OnCandidate& on_kept) {
  std::vector<std::string> argv{"plocate"};
  if (!index.database.empty()) {
    argv.emplace_back("--database");
    argv.emplace_back(index.database);
  }
  // The index holds the paths its walk met, never through a link: a home folder reached through
  // one (/home -> /var/home) is found under its real place.
  std::string keep(scope);
  if (!keep.empty() && keep.find('\0') == std::string::npos) {
    if (auto real = canonical_path(keep)) keep = *real;
  }
  for (const char* a : {"--ignore-case", "--null", "--"}) argv.emplace_back(a);
  // plocate has no scope of its own. Asked for the name alone it would print every match on the
  // machine for the reader to pass over, read to its end when the folder holds none: instead the
  // folder goes into a glob over the whole path, "<scope>/*<query>*", whose letters narrow
  // plocate's own index look-up to paths under it. That glob also matches the query in a folder's
  // name below the scope, which the reader drops by the final component. The whole machine, and a
  // scope that names no place, are asked by name alone.
  std::string name_part;
  if (keep.starts_with('/') && keep != "/") {
    argv.push_back(glob_literal(keep) + (keep.ends_with('/') ? "*" : "/*") + glob_literal(query) + "*");
    name_part = query;
  } else {
    argv.insert(argv.end() - 2, "--basename");
    argv.push_back(plocate_pattern(query));
  }
  // plocate folds letter case by its locale, which is the application's: under Turkish rules "i"
  // and "I" are no pair, and under plain C a query outside ASCII fails. One fixed UTF-8 locale
  // gives every user the same matches.
  auto got = read_candidates(argv, keep, true, index.deadline, on_kept, {"LC_ALL=C.UTF-8"}, name_part);
  // plocate's own words name a missing file; the user needs to know that the index is built once,
  // by root, and how.
  if (!got && index_missing(index.database)) return Error{std::string(kIndexNotBuilt)};
  return got;
}

}  // namespace zelvo
