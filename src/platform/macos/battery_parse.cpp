// The battery dictionary from ioreg's XML output, read by the one property-list reader and
// turned into the registry-style value that both platforms' battery readings share.
#include "platform/macos/battery_parse.hpp"

#include "formats/plist.hpp"

namespace zelvo {
namespace {

// Integers outside the signed 64-bit range, reals, dates and data stay present as "other", so a
// key still counts as there.
RegistryValue registry_value(const PlistValue& v) {
  using K = PlistValue::Kind;
  switch (v.kind) {
    case K::string: return RegistryValue::of_text(v.bytes);
    case K::integer: return RegistryValue::of_integer(v.integer);
    case K::boolean: return RegistryValue::of_boolean(v.boolean);
    case K::array: {
      RegistryValue out;
      out.kind = RegistryValue::Kind::array;
      for (const auto& item : v.items) out.items.push_back(registry_value(item));
      return out;
    }
    case K::dict: {
      RegistryValue out = RegistryValue::dict();
      for (const auto& m : v.members) out.set(m.key, registry_value(m.value));
      return out;
    }
    default: return {};
  }
}

}  // namespace

std::optional<RegistryValue> parse_ioreg_battery(std::string_view xml) {
  const auto top = parse_plist(xml);
  if (!top || top->kind != PlistValue::Kind::array || top->items.empty()) return std::nullopt;
  const PlistValue& first = top->items.front();
  if (first.kind != PlistValue::Kind::dict) return std::nullopt;
  return registry_value(first);
}

}  // namespace zelvo
