// The reader of NUL-separated candidate paths, shared by both backends: pure, so the fuzz target
// reaches it without the runner.
#include "platform/search_candidates.hpp"

#include "base/paths.hpp"
#include "base/text.hpp"

namespace zelvo {

namespace {

bool below(std::string_view path, const std::vector<std::string_view>& above) {
  return path.starts_with('/') && begins_with_components(path, above, false);
}

}  // namespace

bool is_at_or_below(std::string_view path, std::string_view scope) {
  return !scope.empty() && scope.front() == '/' && below(path, path_components(scope));
}

CandidateReader::CandidateReader(std::string_view scope, OnCandidate on_kept)
    : scope_(scope), scoped_(!scope.empty()), on_kept_(std::move(on_kept)) {
  got_.paths.reserve(1024);
  // A relative scope names no place the index knows: it keeps nothing.
  relative_ = scoped_ && scope_.front() != '/';
  above_ = path_components(scope_);
}

void CandidateReader::take(std::string_view entry) {
  if (entry.empty() || entry.size() > kCandidatePathMax || !is_valid_utf8(entry)) return;
  if (scoped_ && (relative_ || !below(entry, above_))) return;
  got_.paths.emplace_back(entry);
  if (on_kept_) on_kept_(got_.paths.back());
  if (got_.paths.size() >= kCandidateCap) got_.truncated = true;
}

bool CandidateReader::feed(std::string_view bytes) {
  while (!got_.truncated && !bytes.empty()) {
    const auto end = bytes.find('\0');
    if (end == std::string_view::npos) {
      if (!overlong_ && pending_.size() + bytes.size() > kCandidatePathMax) {
        overlong_ = true;
        pending_.clear();
      }
      if (!overlong_) pending_.append(bytes);
      return true;
    }
    if (overlong_) {
      overlong_ = false;
    } else if (pending_.empty()) {
      take(bytes.substr(0, end));
    } else {
      pending_.append(bytes.substr(0, end));
      take(pending_);
      pending_.clear();
    }
    bytes.remove_prefix(end + 1);
  }
  return !got_.truncated;
}

Candidates CandidateReader::finish(bool ended) {
  if (ended && !got_.truncated && !overlong_ && !pending_.empty()) take(pending_);
  pending_.clear();
  overlong_ = false;
  return std::move(got_);
}

}  // namespace zelvo
