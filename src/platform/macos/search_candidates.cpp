// Candidates from Spotlight's index; mdfind keeps to the scope itself.
#include "platform/macos/search_candidates_command.hpp"
#include "platform/search_candidates.hpp"

namespace zelvo {

Result<Candidates> gather_candidates(std::string_view query, std::string_view scope, const CandidateIndex& index,
                                     const OnCandidate& on_kept) {
  return read_candidates(macos::mdfind_argv(query, scope), {}, false, index.deadline, on_kept);
}

}  // namespace zelvo
