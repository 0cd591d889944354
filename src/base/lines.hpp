#pragma once
// The lines of a text, each without its line feed; a final line feed ends the last line rather
// than starting an empty one. `for (std::string_view line : lines(text))`.
#include <iterator>
#include <string_view>

namespace zelvo {

class LineIterator {
 public:
  explicit LineIterator(std::string_view text) : rest_(text) { advance(); }

  std::string_view operator*() const { return line_; }
  LineIterator& operator++() {
    advance();
    return *this;
  }
  bool operator==(std::default_sentinel_t) const { return done_; }

 private:
  void advance() {
    if (rest_.empty()) {
      done_ = true;
      return;
    }
    const auto nl = rest_.find('\n');
    line_ = rest_.substr(0, nl);
    rest_ = nl == std::string_view::npos ? std::string_view{} : rest_.substr(nl + 1);
  }

  std::string_view rest_;
  std::string_view line_;
  bool done_ = false;
};

struct Lines {
  std::string_view text;
  LineIterator begin() const { return LineIterator(text); }
  std::default_sentinel_t end() const { return {}; }
};

inline Lines lines(std::string_view text) { return Lines{text}; }

}  // namespace zelvo
