#pragma once
// Candidate paths for a search by name, from the system's name index: plocate on Linux, mdfind
// on macOS. Both print NUL-separated paths, read by the one CandidateReader, so no name (a
// newline is a legal character in one) can turn into a second, made-up path.
#include <climits>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace zelvo {

// Reading stops once this many candidates have been kept.
inline constexpr std::size_t kCandidateCap = 4000;
// The longest path the system can open by name (PATH_MAX less its NUL): an entry past it names
// nothing a search could show, so it is dropped, and no more than this is ever held for one entry.
inline constexpr std::size_t kCandidatePathMax = PATH_MAX - 1;
// How long the index program may take; what it printed by then is only the start of its answer.
inline constexpr std::chrono::milliseconds kIndexDeadline{std::chrono::seconds(30)};

// The answer when the system has no name index yet (on Linux: a fresh install of plocate).
inline constexpr std::string_view kIndexNotBuilt =
    "The file name index has not been built yet. Build it once as root with updatedb (for example "
    "\"sudo updatedb\"), then search again.";

struct Candidates {
  std::vector<std::string> paths;  // in the order the index printed them
  bool truncated = false;          // the cap was reached, or the index was cut short at its deadline
};

struct CandidateIndex {
  // The index to ask; empty means the system's own. Only plocate takes one.
  std::string database;
  // The product keeps the default; tests shorten it.
  std::chrono::milliseconds deadline = kIndexDeadline;
};

// Told each kept path as it is kept, in order, while the index program may still be printing.
using OnCandidate = std::function<void(std::string_view path)>;

// Blocks for the index program's run (up to the deadline); runs on the blocking pool, never on the
// main thread. Paths whose final component contains `query` (letter case ignored), at or below
// `scope`, or anywhere when `scope` is empty. The error is kIndexNotBuilt when the index does not
// exist, else "Could not run <program>: " + the system's text.
Result<Candidates> gather_candidates(std::string_view query, std::string_view scope,
                                     const CandidateIndex& index = {}, const OnCandidate& on_kept = {});

// Pure and single-threaded: one reader belongs to one run, on whatever thread reads that run's
// output; it never blocks. NUL-separated paths, fed in pieces as they arrive. Empty entries are
// skipped; an entry that is not valid UTF-8 is skipped too, since the page could not name it back
// to us exactly, and so is one longer than kCandidatePathMax, whose bytes are passed over up to its
// NUL, never kept. With a scope only entries at or below it, compared component by component, are
// kept; with a name part only entries whose final component contains it, letter case folded as
// the index program folds it under its fixed UTF-8 locale (for an index asked to match the whole
// path, which may also match in a folder's name). The cap counts kept entries. `on_kept` hears
// of each entry as it is kept.
class CandidateReader {
 public:
  explicit CandidateReader(std::string_view scope = {}, OnCandidate on_kept = {}, std::string_view name_part = {});
  CandidateReader(const CandidateReader&) = delete;
  CandidateReader& operator=(const CandidateReader&) = delete;

  // False once the cap is reached: nothing more is wanted.
  bool feed(std::string_view bytes);
  // The output ended, and an unterminated last entry counts; or (`ended` false) it was cut short,
  // and an unterminated last entry, perhaps part of a longer path, is dropped.
  Candidates finish(bool ended = true);
  // Bytes held of the entry still being read: at most kCandidatePathMax.
  std::size_t held() const { return pending_.size(); }

 private:
  void take(std::string_view entry);

  std::string scope_;
  std::vector<std::string_view> above_;  // the scope's components, into scope_
  bool scoped_ = false;
  bool relative_ = false;
  std::u32string name_part_;  // folded
  std::string pending_;
  bool overlong_ = false;  // the entry being read is past the path limit: passed over to its NUL
  OnCandidate on_kept_;
  Candidates got_;
};

// Runs `argv` and reads its NUL-separated output through a CandidateReader over `keep_scope`
// (empty: keep all); the program is killed once the cap is reached. What it printed is the answer
// whatever its exit status, except with `explains_failure`: a program that failed, printed no
// path and said why on standard error (plocate without its index) gives that as the error.
// `environment` holds "NAME=value" entries the program gets in place of this process's; with a
// `name_part`, only entries whose final component holds it are kept (see CandidateReader).
// A program still running at `deadline` is killed: the paths it printed are answered as
// truncated, and with none the error is "Could not run <program>: no answer within N s".
// Shared by both backends. Blocks for the run, like gather_candidates; blocking pool only.
Result<Candidates> read_candidates(const std::vector<std::string>& argv, std::string_view keep_scope,
                                   bool explains_failure = false,
                                   std::chrono::milliseconds deadline = kIndexDeadline,
                                   const OnCandidate& on_kept = {},
                                   const std::vector<std::string>& environment = {},
                                   std::string_view name_part = {});

// Any thread; does not block (text only, nothing is looked up). True when `path` is `scope` or lies
// below it, component by component ("/a/b" is not below "/a/bc"; "/a//b/" is "/a/b"). Both must be
// absolute.
bool is_at_or_below(std::string_view path, std::string_view scope);

}  // namespace zelvo
