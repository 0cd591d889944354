/*
 * Judges from raw bytes alone whether decoding a picture would be too slow. jpeg_shape walks JPEG
 * markers the way libjpeg does, counting scans and keeping the largest frame size. SvgScan reads
 * SVG markup in one forward pass, tallying elements, <use> elements, each filter's primitives and
 * every filter an element names. costly_picture tries JPEG first and lets PNG and ICNS through. It
 * treats any other bytes as a possible SVG, then weighs the estimated work against the limits in
 * the header.
 */
#include "formats/picture_cost.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "formats/icns.hpp"
#include "formats/markup_scan.hpp"

namespace zelvo {
namespace {

unsigned byte(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

// SOF markers are C0 to CF, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
// conditioning). Those three share the range but carry no frame size.
bool is_frame_header(unsigned m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Past a scan's entropy-coded data, from `i` to the 0xFF of the marker that ends it. A 0xFF there
// is followed by 0x00 (a stuffed byte) or a restart marker, either of which belongs to the data;
// 0xFF bytes before a marker are fill.
std::size_t past_scan_data(std::string_view b, std::size_t i) {
  while (i < b.size()) {
    if (byte(b, i) != 0xFF) {
      ++i;
      continue;
    }
    std::size_t k = i + 1;
    while (k < b.size() && byte(b, k) == 0xFF) ++k;
    // If the bytes end inside a run of fill bytes, the data ends at the end of the bytes.
    if (k == b.size()) return k;
    const unsigned c = byte(b, k);
    // Any other code is a real marker. The index of its first 0xFF is returned so that
    // jpeg_shape's loop skips the fill and reads the marker. Example: for FF FF D9, the first FF's
    // index is returned.
    if (c != 0x00 && (c < 0xD0 || c > 0xD7)) return i;
    i = k + 1;
  }
  return i;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view local_name(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The id in "url(#id)", or empty when the value names none.
std::string_view url_id(std::string_view value) {
  const std::size_t url = value.find("url(");
  if (url == std::string_view::npos) return {};
  std::size_t i = url + 4;
  while (i < value.size() && (is_space(value[i]) || value[i] == '"' || value[i] == '\'')) ++i;
  if (i == value.size() || value[i] != '#') return {};
  const std::size_t start = ++i;
  while (i < value.size() && value[i] != ')' && value[i] != '"' && value[i] != '\'' && !is_space(value[i])) ++i;
  return value.substr(start, i - start);
}

// One reading of an SVG text's markup, as svg_shape describes.
class SvgScan {
 public:
  explicit SvgScan(std::string_view t) : t_(t) {}

  // Each round first passes the text up to the next '<' to the style-sheet check when inside
  // <style>, then dispatches on what that '<' opens. Every branch moves i_ forward, so the loop
  // ends.
  SvgShape run() {
    while (i_ < t_.size()) {
      const std::size_t lt = std::min(t_.find('<', i_), t_.size());
      if (in_style_) sheet_text(t_.substr(i_, lt - i_));
      i_ = lt;
      if (i_ == t_.size()) break;
      const std::string_view rest = t_.substr(i_);
      if (rest.starts_with("<!--")) {
        skip_past("-->", 4);
      } else if (rest.starts_with("<![CDATA[")) {
        const std::size_t start = i_ + 9;
        skip_past("]]>", 9);
        if (in_style_) sheet_text(t_.substr(start, i_ - start));
      } else if (rest.starts_with("<?")) {
        skip_past("?>", 2);
      } else if (rest.starts_with("<!")) {
        declaration();
      } else if (rest.starts_with("</")) {
        end_tag();
      } else {
        start_tag();
      }
    }
    // A filter still open at the end of the text keeps its primitives.
    if (in_filter_) close_filter();
    SvgShape shape;
    shape.elements = elements_;
    // With no filter primitive anywhere, no pass is estimated and filter_passes stays 0.
    if (most_primitives_ == 0) return shape;
    std::uint64_t passes = 0;
    for (const std::string& id : applied_) {
      const auto known = id.empty() ? filters_.end() : filters_.find(id);
      // An element naming an unknown id, or an empty one (no url(#id) in its value), is charged
      // the largest filter's count. Example: with filters a=3 and b=5, applied {a, x} gives 3 + 5
      // = 8.
      passes += known == filters_.end() ? most_primitives_ : known->second;
    }
    // Each <use> may redraw a filtered element, so each is charged the largest filter.
    passes += uses_ * most_primitives_;
    // A style sheet that mentions filter may apply one to any element, so every element is charged
    // the largest filter.
    if (sheet_names_filter_) passes += elements_ * most_primitives_;
    shape.filter_passes = passes;
    return shape;
  }

 private:
  // The search starts at i_ + from so the opener itself cannot supply its end, as in "<!-->". When
  // the text is unterminated, i_ moves to the end of the text.
  void skip_past(std::string_view end, std::size_t from) {
    const std::size_t at = t_.find(end, i_ + from);
    i_ = at == std::string_view::npos ? t_.size() : at + end.size();
  }

  // Only whether "filter" appears anywhere in the style text is kept; the CSS itself is not
  // parsed.
  void sheet_text(std::string_view text) {
    if (text.find("filter") != std::string_view::npos) sheet_names_filter_ = true;
  }

  // A declaration, with quoted texts and an internal subset that may hold '>'.
  void declaration() {
    const std::size_t k = declaration_end(t_, i_);
    // declaration_end returns the text's size when the declaration is unclosed, and min keeps i_
    // within the text.
    i_ = std::min(k + 1, t_.size());
  }

  // Advances k past a name, stopping at a space, '/', '>' or '='. The name may be empty, and then
  // k does not move.
  std::string_view name_at(std::size_t& k) const {
    const std::size_t start = k;
    while (k < t_.size() && !is_space(t_[k]) && t_[k] != '/' && t_[k] != '>' && t_[k] != '=') ++k;
    return t_.substr(start, k - start);
  }

  void end_tag() {
    std::size_t k = i_ + 2;
    const std::string_view name = local_name(name_at(k));
    if (name == "filter" && in_filter_) close_filter();
    if (name == "style") in_style_ = false;
    // Moves to just past '>', or to the end of the text when the tag never closes.
    i_ = std::min(t_.find('>', k), t_.size());
    if (i_ < t_.size()) ++i_;
  }

  void start_tag() {
    std::size_t k = i_ + 1;
    const std::string_view name = local_name(name_at(k));
    std::string_view id;
    bool closed = false;
    // Every start tag counts, including those inside a <filter>.
    ++elements_;
    while (k < t_.size()) {
      while (k < t_.size() && is_space(t_[k])) ++k;
      if (k == t_.size()) break;
      if (t_[k] == '>') {
        ++k;
        break;
      }
      if (t_[k] == '/') {
        // A '/' counts as self-closing only directly before '>'; any other '/' is stepped over.
        closed = k + 1 < t_.size() && t_[k + 1] == '>';
        ++k;
        continue;
      }
      const std::size_t before = k;
      const std::string_view attribute = name_at(k);
      while (k < t_.size() && is_space(t_[k])) ++k;
      std::string_view value;
      if (k < t_.size() && t_[k] == '=') {
        ++k;
        while (k < t_.size() && is_space(t_[k])) ++k;
        if (k < t_.size() && (t_[k] == '"' || t_[k] == '\'')) {
          // An unclosed quote makes the rest of the text the value.
          const std::size_t end = std::min(t_.find(t_[k], k + 1), t_.size());
          value = t_.substr(k + 1, end - k - 1);
          k = std::min(end + 1, t_.size());
        } else {
          const std::size_t start = k;
          while (k < t_.size() && !is_space(t_[k]) && t_[k] != '>') ++k;
          value = t_.substr(start, k - start);
        }
      }
      if (k == before) ++k;  // a stray '=' or the like: always move on
      if (attribute == "id") id = value;
      if (attribute == "filter") filter_named(value);
      if (attribute == "style") style_named(value);
    }
    i_ = k;
    // Inside a filter, each element whose name begins with "fe" counts as a primitive. A nested
    // <filter> start tag does not open a new filter.
    if (in_filter_ && name.starts_with("fe")) ++open_primitives_;
    if (name == "use") ++uses_;
    // A self-closed <filter/> closes at once and records zero primitives under its id.
    if (name == "filter" && !in_filter_) {
      in_filter_ = true;
      open_id_ = id;
      open_primitives_ = 0;
      if (closed) close_filter();
    }
    // A self-closed <style/> holds no text, so the style-sheet check stays off.
    if (name == "style" && !closed) in_style_ = true;
  }

  void filter_named(std::string_view value) {
    while (!value.empty() && is_space(value.front())) value.remove_prefix(1);
    while (!value.empty() && is_space(value.back())) value.remove_suffix(1);
    // Empty values and "none" name no filter. Anything else is recorded, with an empty id when no
    // url(#id) is found, so run charges it the largest filter.
    if (value.empty() || value == "none") return;
    applied_.emplace_back(url_id(value));
  }

  void style_named(std::string_view style) {
    const std::size_t at = style.find("filter");
    if (at == std::string_view::npos) return;
    // Only the first "filter" in the style is read, up to the next ';' or the end, and its value
    // is taken from after the colon.
    const std::size_t end = std::min(style.find(';', at), style.size());
    const std::string_view declaration = style.substr(at, end - at);
    const std::size_t colon = declaration.find(':');
    filter_named(colon == std::string_view::npos ? declaration : declaration.substr(colon + 1));
  }

  void close_filter() {
    in_filter_ = false;
    // The id's text points into t_ and is copied here as the map key. An id seen twice keeps its
    // larger primitive count.
    std::uint64_t& primitives = filters_[std::string(open_id_)];
    primitives = std::max(primitives, open_primitives_);
    most_primitives_ = std::max(most_primitives_, open_primitives_);
  }

  std::string_view t_;
  std::size_t i_ = 0;
  std::uint64_t elements_ = 0, uses_ = 0, most_primitives_ = 0;
  std::unordered_map<std::string, std::uint64_t> filters_;  // primitives by id
  std::vector<std::string> applied_;                        // the ids elements name; empty: none known
  bool sheet_names_filter_ = false;
  bool in_style_ = false;
  bool in_filter_ = false;
  // Points into t_, and holds the open filter's id only while in_filter_ is set.
  std::string_view open_id_;
  std::uint64_t open_primitives_ = 0;
};

}  // namespace

std::optional<JpegShape> jpeg_shape(std::string_view b) {
  // The bytes must begin with SOI (FF D8).
  if (b.size() < 2 || byte(b, 0) != 0xFF || byte(b, 1) != 0xD8) return std::nullopt;
  JpegShape shape;
  std::size_t i = 2;
  while (i < b.size()) {
    // libjpeg passes over anything before a marker's 0xFF, and over fill bytes after it.
    while (i < b.size() && byte(b, i) != 0xFF) ++i;
    while (i < b.size() && byte(b, i) == 0xFF) ++i;
    if (i == b.size()) break;
    const unsigned marker = byte(b, i++);
    if (marker == 0xD9) break;  // the end of the picture
    // A 0x00 after fill (a stuffed byte), TEM (0x01), a repeated SOI and RST0 to RST7 have no
    // length field, so the walk moves on to the next marker.
    if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (i + 2 > b.size()) break;
    // A big-endian segment length that counts its own two bytes, so a value under 2 is impossible.
    // A length reaching past the bytes is cut off at their end.
    const std::size_t length = byte(b, i) << 8 | byte(b, i + 1);
    if (length < 2) break;
    const std::size_t end = std::min(b.size(), i + length);
    // After the length come precision (1 byte), height (2) and width (2), at i+3 to i+6. Example:
    // 00 11 08 01 E0 02 80 gives height 480 and width 640.
    if (is_frame_header(marker) && i + 7 <= end) {
      shape.height = std::max(shape.height, static_cast<std::uint32_t>(byte(b, i + 3) << 8 | byte(b, i + 4)));
      shape.width = std::max(shape.width, static_cast<std::uint32_t>(byte(b, i + 5) << 8 | byte(b, i + 6)));
    }
    i = end;
    // Entropy-coded data with no length follows a scan header, so it is skipped up to the next
    // real marker.
    if (marker == 0xDA) {
      ++shape.scans;
      i = past_scan_data(b, i);
    }
  }
  return shape;
}

SvgShape svg_shape(std::string_view text) { return SvgScan(text).run(); }

std::optional<std::string> costly_picture(std::string_view bytes, std::uint32_t side) {
  if (auto jpeg = jpeg_shape(bytes)) {
    const std::uint64_t pixels = std::uint64_t{jpeg->width} * jpeg->height;
    // The first test caps scans at 1024 before the product is taken, so with at most 2^32 pixels
    // the product cannot overflow. Example: 65 scans of 1024x1024 give 65·2^20, above 64·2^20, and
    // are refused.
    if (jpeg->scans > kJpegMaxScans || jpeg->scans * pixels > kJpegScanPixels) {
      return "a JPEG of " + std::to_string(jpeg->scans) + " scans of " + std::to_string(jpeg->width) + "x" +
             std::to_string(jpeg->height) + " pixels, each drawn whole";
    }
    return std::nullopt;
  }
  // A PNG or ICNS is let through, because its decoding cost follows its size.
  if (cost_follows_size(bytes)) return std::nullopt;
  // Whatever else it is, its markup counts: an SVG may follow any text.
  const SvgShape svg = svg_shape(bytes);
  // A side of 0 is taken as 1, so the area is never 0.
  const std::uint64_t area = std::uint64_t{std::max<std::uint32_t>(side, 1)} * std::max<std::uint32_t>(side, 1);
  // Compares passes times area with the limit by division, which cannot overflow; min keeps the
  // quotient at least 1. Example: side 128 gives an area of 16384 and a limit of 2^20/16384 = 64
  // passes, so 65 are refused.
  if (svg.filter_passes > kSvgFilterPixels / std::min(area, kSvgFilterPixels)) {
    return "an SVG of " + std::to_string(svg.filter_passes) + " filter passes over " + std::to_string(side) + "x" +
           std::to_string(side) + " pixels";
  }
  return std::nullopt;
}

// Only the leading signature bytes are checked, so `head` need not be a whole file.
bool cost_follows_size(std::string_view head) { return head.starts_with(kPngSignature) || head.starts_with("icns"); }

}  // namespace zelvo
