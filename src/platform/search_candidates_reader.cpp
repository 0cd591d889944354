// The reader of NUL-separated candidate paths, shared by both backends: pure, so the fuzz target
// reaches it without the runner.
#include "platform/search_candidates.hpp"

#include <locale.h>
#include <wctype.h>

#include "base/paths.hpp"
#include "base/text.hpp"

namespace zelvo {

namespace {

bool below(std::string_view path, const std::vector<std::string_view>& above) {
  return path.starts_with('/') && begins_with_components(path, above, false);
}

// The code points of `text`, each folded by towlower under C.UTF-8: the index program runs under
// that locale whatever the application's is, and folds each character so when asked to ignore
// letter case. A byte that starts no valid sequence stands for itself, above every code point.
std::u32string folded(std::string_view text) {
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    char32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    bool valid = n != 0 && i + n <= text.size();
    for (std::size_t k = 1; valid && k < n; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      valid = (c & 0xC0) == 0x80;
      cp = cp << 6 | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters either.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid && (cp < least[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) valid = false;
    if (!valid) {
      out.push_back(0x110000 + b);
      ++i;
      continue;
    }
    out.push_back(utf8 ? static_cast<char32_t>(::towlower_l(static_cast<wint_t>(cp), utf8))
                       : cp < 0x80 ? static_cast<char32_t>(ascii_lower(static_cast<char>(cp))) : cp);
    i += n;
  }
  return out;
}

}  // namespace

bool is_at_or_below(std::string_view path, std::string_view scope) {
  return !scope.empty() && scope.front() == '/' && below(path, path_components(scope));
}

CandidateReader::CandidateReader(std::string_view scope, OnCandidate on_kept, std::string_view name_part)
    : scope_(scope), scoped_(!scope.empty()), name_part_(folded(name_part)), on_kept_(std::move(on_kept)) {
  got_.paths.reserve(1024);
  // A relative scope names no place the index knows: it keeps nothing.
  relative_ = scoped_ && scope_.front() != '/';
  above_ = path_components(scope_);
}

void CandidateReader::take(std::string_view entry) {
  if (entry.empty() || entry.size() > kCandidatePathMax || !is_valid_utf8(entry)) return;
  if (scoped_ && (relative_ || !below(entry, above_))) return;
  if (!name_part_.empty() && folded(entry.substr(entry.rfind('/') + 1)).find(name_part_) == std::u32string::npos) return;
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
