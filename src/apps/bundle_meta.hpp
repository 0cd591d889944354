#pragma once
// What a bundle says about itself in Contents/Info.plist, with fixed fallbacks: never fails.
#include <optional>
#include <string>

namespace zelvo {

// The identifier and the name as the Info.plist gives them (invalid UTF-8 repaired), never cut:
// the support-file lookups match these, since a shortened text could name another folder.
struct BundleKeys {
  std::string bundle_id;
  std::string name;
};

struct BundleMeta {
  // Shown texts, each cut to kShownTextChars.
  std::string name;  // never empty for a non-empty path
  std::string bundle_id;
  std::string version;
  std::optional<std::string> icon;  // a file to look for: as given
  BundleKeys keys = {};
};

// Info.plists are a few kilobytes; anything far larger is not one.
inline constexpr std::size_t kInfoPlistCap = 4 << 20;

// Reads the Info.plist afresh on every call.
BundleMeta read_meta(const std::string& bundle);

}  // namespace zelvo
