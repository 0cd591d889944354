// A small reader of the XML property lists that ioreg writes: arrays, dictionaries, keys, integers,
// texts and booleans; every other element is kept as "other" so its key still counts as present.
#include "platform/macos/battery_parse.hpp"

#include <charconv>

namespace zelvo {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  // The top-level value inside <plist>, or the first element when there is no <plist> wrapper.
  std::optional<RegistryValue> document() {
    skip_prolog();
    auto tag = open_tag();
    if (!tag) return std::nullopt;
    if (tag->name == "plist") {
      if (tag->empty) return std::nullopt;
      skip_prolog();
      auto inner = open_tag();
      if (!inner) return std::nullopt;
      return value(*inner, 0);
    }
    return value(*tag, 0);
  }

 private:
  struct Tag {
    std::string_view name;
    bool empty = false;
  };

  void skip_space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t')) ++pos_;
  }

  // Declarations, doctype and comments before (and between) elements.
  void skip_prolog() {
    for (;;) {
      skip_space();
      if (s_.substr(pos_).starts_with("<?")) {
        skip_past("?>");
      } else if (s_.substr(pos_).starts_with("<!--")) {
        skip_past("-->");
      } else if (s_.substr(pos_).starts_with("<!")) {
        skip_past(">");
      } else {
        return;
      }
    }
  }

  void skip_past(std::string_view end) {
    auto at = s_.find(end, pos_);
    pos_ = at == std::string_view::npos ? s_.size() : at + end.size();
  }

  std::optional<Tag> open_tag() {
    if (pos_ >= s_.size() || s_[pos_] != '<' || s_.substr(pos_).starts_with("</")) return std::nullopt;
    auto close = s_.find('>', pos_);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view inside = s_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    Tag t;
    if (inside.ends_with('/')) {
      t.empty = true;
      inside.remove_suffix(1);
    }
    t.name = inside.substr(0, inside.find_first_of(" \t\r\n"));
    return t;
  }

  bool close_tag(std::string_view name) {
    skip_prolog();
    std::string expected = "</" + std::string(name) + ">";
    if (!s_.substr(pos_).starts_with(expected)) return false;
    pos_ += expected.size();
    return true;
  }

  // Character data up to the next "<", entities decoded.
  std::optional<std::string> text_until_close(std::string_view name) {
    auto end = s_.find('<', pos_);
    if (end == std::string_view::npos) return std::nullopt;
    std::string out;
    for (std::string_view raw = s_.substr(pos_, end - pos_); !raw.empty();) {
      if (raw.front() != '&') {
        out.push_back(raw.front());
        raw.remove_prefix(1);
        continue;
      }
      static constexpr std::pair<std::string_view, char> entities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
      bool known = false;
      for (auto [entity, c] : entities) {
        if (raw.starts_with(entity)) {
          out.push_back(c);
          raw.remove_prefix(entity.size());
          known = true;
          break;
        }
      }
      if (!known) return std::nullopt;
    }
    pos_ = end;
    if (!close_tag(name)) return std::nullopt;
    return out;
  }

  std::optional<RegistryValue> value(const Tag& tag, int depth) {
    if (depth > 64) return std::nullopt;
    RegistryValue v;
    if (tag.name == "true" || tag.name == "false") {
      if (!tag.empty && !close_tag(tag.name)) return std::nullopt;
      return RegistryValue::of_boolean(tag.name == "true");
    }
    if (tag.name == "array" || tag.name == "dict") {
      v.kind = tag.name == "array" ? RegistryValue::Kind::array : RegistryValue::Kind::dict;
      if (tag.empty) return v;
      for (;;) {
        skip_prolog();
        if (close_tag(tag.name)) return v;
        std::string key;
        auto next = open_tag();
        if (!next) return std::nullopt;
        if (v.kind == RegistryValue::Kind::dict) {
          if (next->name != "key") return std::nullopt;
          if (next->empty) {
            key.clear();
          } else {
            auto k = text_until_close("key");
            if (!k) return std::nullopt;
            key = std::move(*k);
          }
          skip_prolog();
          next = open_tag();
          if (!next) return std::nullopt;
        }
        auto item = value(*next, depth + 1);
        if (!item) return std::nullopt;
        if (v.kind == RegistryValue::Kind::dict) v.keys.push_back(std::move(key));
        v.items.push_back(std::move(*item));
      }
    }
    std::string content;
    if (!tag.empty) {
      auto t = text_until_close(tag.name);
      if (!t) return std::nullopt;
      content = std::move(*t);
    }
    if (tag.name == "string") return RegistryValue::of_text(std::move(content));
    if (tag.name == "integer") {
      std::string_view digits = content;
      while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\n' || digits.front() == '\t')) digits.remove_prefix(1);
      while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\n' || digits.back() == '\t')) digits.remove_suffix(1);
      if (digits.starts_with('+')) digits.remove_prefix(1);
      std::int64_t n = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
      if (!digits.empty() && ec == std::errc{} && end == digits.data() + digits.size()) return RegistryValue::of_integer(n);
      return v;  // out of range or not a number: present, but not an integer
    }
    if (tag.name == "real" || tag.name == "date" || tag.name == "data") return v;
    return std::nullopt;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<RegistryValue> parse_ioreg_battery(std::string_view xml) {
  auto top = Reader(xml).document();
  if (!top || top->kind != RegistryValue::Kind::array || top->items.empty()) return std::nullopt;
  auto& first = top->items.front();
  if (first.kind != RegistryValue::Kind::dict) return std::nullopt;
  return std::move(first);
}

}  // namespace zelvo
