/*
 * Sorts file names into categories by their last extension. A table holds the 115 shared
 * extensions plus one platform's extras, packed into two integer words each and grouped by length,
 * each group sorted. A lookup folds the name's extension to lower case, packs it the same way and
 * binary-searches only the group of its length. Compile-time checks prove the shared list and both
 * platform lists fit the table. dominant_category picks the category with the most bytes from a
 * tree's totals.
 */
#include "disk/categories.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace zelvo {
namespace {

// `category` indexes CATEGORY_KEYS and must stay below kOtherCategory.
struct Extension {
  std::string_view text;
  unsigned category;
};

// Lower case, without the dot; matched exactly after ASCII folding.
constexpr Extension kExtensions[] = {
    {"3gp", 0}, {"avi", 0}, {"flv", 0}, {"m2ts", 0}, {"m4v", 0}, {"mkv", 0}, {"mov", 0},
    {"mp4", 0}, {"mpeg", 0}, {"mpg", 0}, {"webm", 0}, {"wmv", 0},
    {"aac", 1}, {"aif", 1}, {"aiff", 1}, {"flac", 1}, {"m4a", 1}, {"mp3", 1}, {"ogg", 1},
    {"opus", 1}, {"wav", 1}, {"wma", 1},
    {"ai", 2}, {"arw", 2}, {"bmp", 2}, {"cr2", 2}, {"gif", 2}, {"heic", 2}, {"heif", 2},
    {"jpeg", 2}, {"jpg", 2}, {"nef", 2}, {"png", 2}, {"psd", 2}, {"raw", 2}, {"svg", 2},
    {"tif", 2}, {"tiff", 2}, {"webp", 2},
    {"csv", 3}, {"doc", 3}, {"docx", 3}, {"epub", 3}, {"key", 3}, {"md", 3}, {"mobi", 3},
    {"numbers", 3}, {"pages", 3}, {"pdf", 3}, {"ppt", 3}, {"pptx", 3}, {"rtf", 3}, {"txt", 3},
    {"xls", 3}, {"xlsx", 3},
    {"a", 4}, {"c", 4}, {"cc", 4}, {"cjs", 4}, {"class", 4}, {"cpp", 4}, {"cs", 4}, {"css", 4},
    {"go", 4}, {"h", 4}, {"hpp", 4}, {"html", 4}, {"jar", 4}, {"java", 4}, {"js", 4},
    {"json", 4}, {"jsx", 4}, {"kt", 4}, {"m", 4}, {"mjs", 4}, {"mm", 4}, {"o", 4}, {"php", 4},
    {"py", 4}, {"pyc", 4}, {"rb", 4}, {"rlib", 4}, {"rs", 4}, {"scss", 4}, {"sh", 4}, {"so", 4},
    {"sql", 4}, {"swift", 4}, {"toml", 4}, {"ts", 4}, {"tsx", 4}, {"wasm", 4}, {"yaml", 4},
    {"yml", 4},
    {"7z", 5}, {"bz2", 5}, {"cpgz", 5}, {"dmg", 5}, {"gz", 5}, {"iso", 5}, {"pkg", 5},
    {"rar", 5}, {"sparsebundle", 5}, {"sparseimage", 5}, {"tar", 5}, {"xz", 5}, {"zip", 5},
    {"zst", 5},
    {"apk", 6}, {"app", 6}, {"bundle", 6}, {"exe", 6}, {"framework", 6}, {"ipa", 6},
    {"xcarchive", 6},
};
constexpr std::size_t kEntries = std::size(kExtensions);
constexpr std::size_t kLongest = ExtensionTable::kLongest;
// Pins the count, so any edit to the list must also update this number.
static_assert(kEntries == 115);

// An extension of up to 16 bytes as two little-endian words, so one length's entries compare as
// integers instead of strings.
struct Key {
  std::uint64_t lo = 0, hi = 0;
  constexpr auto operator<=>(const Key&) const = default;
};

// Byte i goes into lo for i < 8, else into hi, first byte lowest: "mp4" gives lo = 'm' | 'p' << 8
// | '4' << 16 and hi = 0. Unused bytes stay zero. That is unambiguous because each length is
// searched in its own group.
constexpr Key key_of(std::string_view s) {
  Key k;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::uint64_t b = static_cast<unsigned char>(s[i]);
    if (i < 8) {
      k.lo |= b << (8 * i);
    } else {
      k.hi |= b << (8 * (i - 8));
    }
  }
  return k;
}

// Checked at compile time: no entry is empty, longer than kLongest, out of category range, or a
// repeat of an earlier one.
constexpr bool shared_table_is_sound() {
  for (std::size_t i = 0; i < kEntries; ++i) {
    const auto& e = kExtensions[i];
    if (e.text.empty() || e.text.size() > kLongest || e.category >= kOtherCategory) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kExtensions[j].text == e.text) return false;
    }
  }
  return true;
}
static_assert(shared_table_is_sound());

// Each platform's additions fit beside the shared table and are lower case, as folded names are.
constexpr bool fits(std::span<const ExtraExtension> extra) {
  // With 115 shared entries and a capacity of 128, a platform list can add at most 13.
  if (kEntries + extra.size() > ExtensionTable::kCapacity) return false;
  for (const auto& e : extra) {
    if (e.text.empty() || e.text.size() > kLongest || e.category >= kOtherCategory) return false;
    for (char c : e.text) {
      // Only ASCII upper case is rejected, matching the folding in category_of.
      if (c >= 'A' && c <= 'Z') return false;
    }
  }
  return true;
}
static_assert(fits(extension_lists::kLinux) && fits(extension_lists::kMacos));

}  // namespace

ExtensionTable::ExtensionTable(std::span<const ExtraExtension> extra) {
  std::vector<Extension> all(std::begin(kExtensions), std::end(kExtensions));
  for (const auto& e : extra) {
    // These checks are repeated at run time, so an entry that is too long, or one past capacity,
    // is skipped rather than written beyond slots_.
    if (e.text.empty() || e.text.size() > kLongest || all.size() >= kCapacity) continue;
    if (std::none_of(all.begin(), all.end(), [&](const Extension& x) { return x.text == e.text; })) {
      all.push_back({e.text, e.category});
    }
  }
  std::size_t n = 0;
  // Lays the groups out in order of length. start_[len] is where each group begins, and
  // start_[kLongest + 1] closes the last group, so start_[len + 1] is always a valid end.
  for (std::size_t len = 0; len <= kLongest; ++len) {
    start_[len] = n;
    const std::size_t first = n;
    for (const auto& e : all) {
      if (e.text.size() != len) continue;
      const Key k = key_of(e.text);
      slots_[n++] = {k.lo, k.hi, e.category};
    }
    // The sort is what lets category_of use lower_bound on each group.
    std::sort(slots_.begin() + first, slots_.begin() + n,
              [](const Slot& a, const Slot& b) { return Key{a.lo, a.hi} < Key{b.lo, b.hi}; });
  }
  start_[kLongest + 1] = n;
}

unsigned ExtensionTable::category_of(std::string_view name) const {
  const std::size_t dot = name.rfind('.');
  // "a.tar.gz" looks up "gz". ".bashrc" has its only dot first and counts as other.
  if (dot == std::string_view::npos || dot == 0) return kOtherCategory;
  const std::size_t len = name.size() - dot - 1;
  // "name." has an empty extension, and one over 12 bytes can match no slot.
  if (len == 0 || len > kLongest) return kOtherCategory;

  // Folded into words on the fly: the caller's text stays as it is.
  Key key;
  for (std::size_t i = 0; i < len; ++i) {
    std::uint64_t b = static_cast<unsigned char>(name[dot + 1 + i]);
    // Only A–Z are folded; other bytes are kept, so a non-ASCII extension never matches.
    if (b >= 'A' && b <= 'Z') b += 'a' - 'A';
    if (i < 8) {
      key.lo |= b << (8 * i);
    } else {
      key.hi |= b << (8 * (i - 8));
    }
  }
  const Slot* first = slots_.data() + start_[len];
  const Slot* last = slots_.data() + start_[len + 1];
  const Slot* it =
      std::lower_bound(first, last, key, [](const Slot& s, const Key& k) { return Key{s.lo, s.hi} < k; });
  // lower_bound finds the first slot not below the key, so equality must still be checked.
  return it != last && Key{it->lo, it->hi} == key ? it->category : kOtherCategory;
}

unsigned category_of(std::string_view name) {
  // Made on first use, so a walk that runs before main (a test's child rerun) sees it built.
  static const ExtensionTable table{platform_extensions()};
  return table.category_of(name);
}

unsigned dominant_category(const Cats& cats) {
  unsigned best = kOtherCategory;
  std::uint64_t most = 0;
  // Index 7 is scanned too, so "other" can win by its own bytes.
  for (unsigned i = 0; i < kCategoryCount; ++i) {
    if (cats.bytes[i] > most) {
      most = cats.bytes[i];
      best = i;
    }
  }
  return best;
}

}  // namespace zelvo
