#pragma once
// Where package and build caches live under a user's home, and which folder names a search for
// project build output never enters. Both platforms' tables are data, built and tested
// everywhere; Linux and macOS each implement dev_cache_rows, dev_skip_names and dev_cache_base.
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace zelvo {

// The folder a cache row is relative to. Linux tools put their caches in the XDG folders, which
// the user may move.
enum class CacheBase { kHome, kCache, kData };

struct CachePattern {
  CacheBase base;
  std::string_view rel;  // below the base, components separated by "/"
  std::string_view kind;
  std::string_view note;
  bool refetch;  // true: downloaded again when needed; false: rebuilt locally, or not at all
};

namespace dev_caches {

inline constexpr std::string_view kYarnNote = "Yarn's package cache. Refilled on the next install.";

// Order matters: it decides the order of equal-sized items and of groups with equal totals.
inline constexpr std::array<CachePattern, 23> kMacos = {{
    {CacheBase::kHome, ".npm/_cacache", "npm cache", "npm's download cache. Refilled on the next install.", true},
    {CacheBase::kHome, ".yarn/berry/cache", "Yarn cache", kYarnNote, true},
    {CacheBase::kHome, "Library/Caches/Yarn", "Yarn cache", kYarnNote, true},
    {CacheBase::kHome, "Library/pnpm/store", "pnpm store", "pnpm's content store. Refilled on the next install.", true},
    {CacheBase::kHome, ".cargo/registry", "Cargo registry", "Downloaded crate sources. Refetched by cargo build.", true},
    {CacheBase::kHome, ".gradle/caches", "Gradle cache", "Gradle's dependency cache. Refetched on the next build.", true},
    {CacheBase::kHome, ".m2/repository", "Maven repository", "Downloaded Java dependencies. Refetched on the next build.", true},
    {CacheBase::kHome, "go/pkg/mod", "Go module cache", "Downloaded Go modules. Refetched by go build.", true},
    {CacheBase::kHome, "Library/Caches/go-build", "Go build cache", "Go's compile cache. Rebuilt on the next build.", false},
    {CacheBase::kHome, "Library/Caches/pip", "pip cache", "pip's download cache. Refilled on the next install.", true},
    {CacheBase::kHome, "Library/Caches/Homebrew", "Homebrew cache", "Downloaded bottles. Refetched on the next brew install.", true},
    {CacheBase::kHome, "Library/Caches/CocoaPods", "CocoaPods cache", "Pod specs and downloads. Refetched by pod install.", true},
    {CacheBase::kHome, "Library/Developer/Xcode/DerivedData", "Xcode DerivedData",
     "Xcode intermediates for every project. Rebuilt on the next build.", false},
    {CacheBase::kHome, "Library/Developer/Xcode/Archives", "Xcode archives",
     "Built app archives. NOT regenerable if you still need to submit one.", false},
    {CacheBase::kHome, "Library/Developer/Xcode/iOS DeviceSupport", "iOS device support",
     "Debug symbols per connected device. Recreated when you attach the device.", false},
    {CacheBase::kHome, "Library/Developer/CoreSimulator/Caches", "Simulator cache",
     "Simulator runtime cache. Recreated by Xcode.", false},
    {CacheBase::kHome, ".docker", "Docker config cache", "Docker CLI state and build cache.", false},
    {CacheBase::kHome, ".bun/install/cache", "Bun cache", "Bun's package cache. Refilled on the next install.", true},
    {CacheBase::kHome, ".deno", "Deno cache", "Deno's module cache. Refetched on the next run.", true},
    {CacheBase::kHome, ".cache/puppeteer", "Puppeteer browsers", "Downloaded Chromium builds. Refetched on install.", true},
    {CacheBase::kHome, "Library/Caches/ms-playwright", "Playwright browsers",
     "Downloaded browser builds. Refetched by playwright install.", true},
    {CacheBase::kHome, ".gem", "RubyGems cache", "Installed gems and their cache. Refetched by bundle install.", true},
    {CacheBase::kHome, ".nuget/packages", "NuGet packages", "Downloaded .NET packages. Refetched on the next restore.", true},
}};

// The same tools' places on Linux, in the same order; Xcode, the Simulator and CocoaPods have
// none. Puppeteer writes below the home's .cache whatever XDG_CACHE_HOME says.
inline constexpr std::array<CachePattern, 18> kLinux = {{
    kMacos[0],
    kMacos[1],
    {CacheBase::kCache, "yarn", "Yarn cache", kYarnNote, true},
    {CacheBase::kData, "pnpm/store", "pnpm store", "pnpm's content store. Refilled on the next install.", true},
    kMacos[4],
    kMacos[5],
    kMacos[6],
    kMacos[7],
    {CacheBase::kCache, "go-build", "Go build cache", "Go's compile cache. Rebuilt on the next build.", false},
    {CacheBase::kCache, "pip", "pip cache", "pip's download cache. Refilled on the next install.", true},
    {CacheBase::kCache, "Homebrew", "Homebrew cache", "Downloaded bottles. Refetched on the next brew install.", true},
    kMacos[16],
    kMacos[17],
    {CacheBase::kCache, "deno", "Deno cache", "Deno's module cache. Refetched on the next run.", true},
    kMacos[19],
    {CacheBase::kCache, "ms-playwright", "Playwright browsers",
     "Downloaded browser builds. Refetched by playwright install.", true},
    kMacos[21],
    kMacos[22],
}};

// Folder names the project walk never enters (exact, case-sensitive).
inline constexpr std::array<std::string_view, 13> kMacosSkipNames = {
    ".git", ".nvm", ".npm", ".m2", ".cargo", ".rustup", ".gradle", ".Trash",
    "Library", "Applications", "Movies", "Music", "Pictures"};

// On Linux the caches and the data folder are measured by the cache rows, not walked again, and
// Videos is where films go.
inline constexpr std::array<std::string_view, 16> kLinuxSkipNames = {
    ".git", ".nvm", ".npm", ".m2", ".cargo", ".rustup", ".gradle", ".Trash",
    "Library", "Applications", "Movies", "Music", "Pictures", ".cache", ".local", "Videos"};

// The folder a row's base names for `home`. On Linux `cache_env` and `data_env` are
// XDG_CACHE_HOME and XDG_DATA_HOME, used only when absolute, as the XDG rules say.
std::string linux_base(CacheBase base, const std::string& home, const char* cache_env, const char* data_env);

}  // namespace dev_caches

// This platform's rows and names.
std::span<const CachePattern> dev_cache_rows();
std::span<const std::string_view> dev_skip_names();

// Where a row's location is for `home` on this platform.
std::string dev_cache_location(const CachePattern& row, const std::string& home);

}  // namespace zelvo
