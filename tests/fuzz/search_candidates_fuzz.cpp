// The candidate reader on arbitrary program output: the first byte picks the size of the pieces
// it arrives in, whether a scope and a name part apply and whether the output ended or was cut
// short; the result
// must not depend on the pieces, what the reader tells as it keeps is what it answers, and no
// entry past the path limit is kept or held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "platform/search_candidates.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + (data[0] & 0x3F);
  const std::string_view scope = (data[0] & 0x40) ? "/a/b" : "";
  const std::string_view part = (data[0] & 0x40) ? "x" : "";
  const bool ended = !(data[0] & 0x80);
  const std::string_view out(reinterpret_cast<const char*>(data + 1), size - 1);

  zelvo::CandidateReader whole(scope, {}, part);
  whole.feed(out);
  auto a = whole.finish(ended);

  std::vector<std::string> told;
  zelvo::CandidateReader pieces(scope, [&](std::string_view p) { told.emplace_back(p); }, part);
  for (std::size_t i = 0; i < out.size(); i += piece) {
    const bool more = pieces.feed(out.substr(i, piece));
    if (pieces.held() > zelvo::kCandidatePathMax) std::abort();
    if (!more) break;
  }
  auto b = pieces.finish(ended);

  if (a.paths != b.paths || a.truncated != b.truncated || told != b.paths) std::abort();
  if (a.paths.size() > zelvo::kCandidateCap || a.truncated != (a.paths.size() == zelvo::kCandidateCap)) std::abort();
  for (const auto& p : a.paths) {
    if (p.empty() || p.size() > zelvo::kCandidatePathMax || p.find('\0') != std::string::npos || !zelvo::is_valid_utf8(p)) {
      std::abort();
    }
    if (!scope.empty() && !zelvo::is_at_or_below(p, scope)) std::abort();
    if (!part.empty() && p.substr(p.rfind('/') + 1).find_first_of("xX") == std::string::npos) std::abort();
  }
  return 0;
}
