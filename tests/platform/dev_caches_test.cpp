/*
 * Checks that the Linux and macOS tables of developer cache places agree. Each Linux row must
 * resolve against the home and the XDG cache and data folders as listed. Linux rows must appear in
 * the macOS order with the same note and refetch flag. The Linux skip names must be exactly the
 * macOS names plus three of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/paths.hpp"
#include "platform/dev_caches.hpp"

namespace zelvo {
namespace {

using dev_caches::kLinux;
using dev_caches::kMacos;

// A linear search that returns the first row of that kind, or null. With two Yarn rows it only
// ever finds the first, so the Yarn check below picks its row by rel instead.
const CachePattern* row_of(std::span<const CachePattern> rows, std::string_view kind) {
  for (const auto& r : rows) {
    if (r.kind == kind) return &r;
  }
  return nullptr;
}

TEST(DevCacheRows, LinuxPlacesFollowTheXdgFoldersAndOnlyAbsoluteOverrides) {
  struct Case {
    std::string_view kind;
    const char* plain;     // XDG variables unset
    const char* moved;     // XDG_CACHE_HOME=/x/cache, XDG_DATA_HOME=/x/data
  } cases[] = {
      {"npm cache", "/h/.npm/_cacache", "/h/.npm/_cacache"},
      {"pnpm store", "/h/.local/share/pnpm/store", "/x/data/pnpm/store"},
      {"Go build cache", "/h/.cache/go-build", "/x/cache/go-build"},
      {"pip cache", "/h/.cache/pip", "/x/cache/pip"},
      {"Playwright browsers", "/h/.cache/ms-playwright", "/x/cache/ms-playwright"},
      {"Homebrew cache", "/h/.cache/Homebrew", "/x/cache/Homebrew"},
      {"Deno cache", "/h/.cache/deno", "/x/cache/deno"},
      {"Puppeteer browsers", "/h/.cache/puppeteer", "/h/.cache/puppeteer"},
      {"Cargo registry", "/h/.cargo/registry", "/h/.cargo/registry"},
  };
  for (const auto& c : cases) {
    const CachePattern* r = row_of(kLinux, c.kind);
    ASSERT_NE(r, nullptr) << c.kind;
    // Rows whose plain and moved places are equal (npm, Puppeteer, Cargo) are the ones the XDG
    // values must leave alone.
    EXPECT_EQ(join_path(dev_caches::linux_base(r->base, "/h", nullptr, nullptr), r->rel), c.plain) << c.kind;
    EXPECT_EQ(join_path(dev_caches::linux_base(r->base, "/h", "/x/cache", "/x/data"), r->rel), c.moved) << c.kind;
    // A relative value is invalid by the XDG rules and ignored.
    EXPECT_EQ(join_path(dev_caches::linux_base(r->base, "/h", "rel/cache", ""), r->rel), c.plain) << c.kind;
  }
  // Yarn has two places on each platform; both land in one group.
  EXPECT_EQ(std::count_if(kLinux.begin(), kLinux.end(), [](auto& r) { return r.kind == "Yarn cache"; }), 2);
  // Of the two Yarn rows, the one whose rel is "yarn" is the one that must follow the cache
  // folder.
  const auto yarn = std::find_if(kLinux.begin(), kLinux.end(), [](auto& r) { return r.rel == "yarn"; });
  ASSERT_NE(yarn, kLinux.end());
  EXPECT_EQ(yarn->base, CacheBase::kCache);
}

TEST(DevCacheRows, LinuxKeepsTheMacosOrderAndLeavesOutWhatOnlyAMacHas) {
  std::vector<std::string_view> mac_kinds;
  for (const auto& r : kMacos) mac_kinds.push_back(r.kind);
  // `at` only moves forward, so each Linux row must be found after the previous match. For
  // example, Linux listing pip before npm while macOS lists npm first would start npm's search
  // past it and fail.
  std::size_t at = 0;
  for (const auto& r : kLinux) {
    const CachePattern* mac = nullptr;
    // The same kind, note and refetch flag as the macOS row, found later in the macOS table.
    for (; at < kMacos.size(); ++at) {
      if (kMacos[at].kind == r.kind) {
        // The post-increment steps past the matched row, so one macOS row cannot match two Linux
        // rows.
        mac = &kMacos[at++];
        break;
      }
    }
    ASSERT_NE(mac, nullptr) << r.kind << " is out of order or unknown";
    EXPECT_EQ(r.note, mac->note);
    EXPECT_EQ(r.refetch, mac->refetch);
  }
  for (auto kind : {"CocoaPods cache", "Xcode DerivedData", "Xcode archives", "iOS device support", "Simulator cache"}) {
    EXPECT_EQ(row_of(kLinux, kind), nullptr) << kind;
    EXPECT_NE(row_of(kMacos, kind), nullptr) << kind;
  }
  // Every macOS row is based on the home, so only Linux rows ever take an XDG folder.
  for (const auto& r : kMacos) EXPECT_EQ(r.base, CacheBase::kHome) << r.rel;
}

TEST(DevSkipNames, LinuxAddsItsCacheDataAndVideoFolders) {
  const std::set<std::string_view> mac(dev_caches::kMacosSkipNames.begin(), dev_caches::kMacosSkipNames.end());
  std::set<std::string_view> linux(dev_caches::kLinuxSkipNames.begin(), dev_caches::kLinuxSkipNames.end());
  EXPECT_EQ(mac.size(), 13u);
  // erase returns 1 only when the name was present, so each of the three must be a Linux name.
  // What is left must then equal the 13 macOS names.
  for (auto name : {".cache", ".local", "Videos"}) EXPECT_EQ(linux.erase(name), 1u) << name;
  EXPECT_EQ(linux, mac);
}

}  // namespace
}  // namespace zelvo
