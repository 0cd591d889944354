#include "apps/bundle_meta.hpp"

#include "base/paths.hpp"
#include "base/small_file.hpp"
#include "base/text.hpp"
#include "formats/plist.hpp"

namespace zelvo {
namespace {

std::string file_stem(const std::string& bundle) {
  auto last = final_component(bundle);
  if (!last) return lossy_utf8(bundle);
  std::string_view name = *last;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return lossy_utf8(name);
}

std::optional<std::string> non_empty(const PlistValue& plist, std::string_view key) {
  auto s = plist.string(key);
  if (!s || s->empty()) return std::nullopt;
  return std::string(*s);
}

}  // namespace

BundleMeta read_meta(const std::string& bundle) {
  BundleMeta meta;
  meta.keys.name = file_stem(bundle);
  // Cut where they are read, so no view, list or message box ever lays out a text of millions.
  const auto shown = [&meta] {
    meta.name = readable_text(meta.keys.name);
    meta.bundle_id = readable_text(meta.keys.bundle_id);
    meta.version = readable_text(meta.version);
    return std::move(meta);
  };
  auto bytes = read_small_file(join_path(bundle, "Contents/Info.plist"), kInfoPlistCap);
  if (!bytes) return shown();
  auto plist = parse_plist(*bytes);
  if (!plist || plist->kind != PlistValue::Kind::dict) return shown();

  // Texts for the page: a name with invalid UTF-8 is repaired; a NUL stays part of the text.
  if (auto n = non_empty(*plist, "CFBundleDisplayName")) {
    meta.keys.name = lossy_utf8(*n);
  } else if (auto n2 = non_empty(*plist, "CFBundleName")) {
    meta.keys.name = lossy_utf8(*n2);
  }
  if (auto id = plist->string("CFBundleIdentifier")) meta.keys.bundle_id = lossy_utf8(*id);
  if (auto v = non_empty(*plist, "CFBundleShortVersionString")) {
    meta.version = lossy_utf8(*v);
  } else if (auto v2 = plist->string("CFBundleVersion")) {
    meta.version = lossy_utf8(*v2);
  }
  if (auto i = non_empty(*plist, "CFBundleIconFile")) {
    meta.icon = std::move(*i);
  } else if (auto i2 = non_empty(*plist, "CFBundleIconName")) {
    meta.icon = std::move(*i2);
  }
  return shown();
}

}  // namespace zelvo
