/*
 * Args reads typed arguments from a call's payload. Each accessor goes through value(), which
 * finds the key or calls fail(), and fail() throws ArgError, so an accessor never returns from a
 * missing, mistyped or out-of-range argument. The error texts are built by describe_json,
 * type_mismatch and unknown_variant so that they name what was sent and what was expected.
 */
#include "bridge/args.hpp"

#include <charconv>
#include <limits>

namespace zelvo {
namespace {

// 2.0 is written by to_chars as "2" and becomes "2.0"; texts with an exponent ("1e+20") or
// containing "n" ("inf", "nan") are left as they are.
std::string float_text(double d) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  // When to_chars fails, the text starts empty and then becomes ".0".
  std::string s(buf, ec == std::errc() ? end : buf);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string type_mismatch(const Json& v, std::string_view expected) {
  return "invalid type: " + describe_json(v) + ", expected " + std::string(expected);
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string text = "unknown variant `" + std::string(name) + "`, expected one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // For names {"a", "b"} this appends "`a`, `b`".
    text.append(i ? ", `" : "`").append(names[i]).push_back('`');
  }
  return text;
}

const Json* given_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  // A null member counts as absent, the same as a missing key.
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string describe_json(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + float_text(v.get<double>()) + "`";
    case Json::value_t::string: return "string " + json_text(v);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

Args::Args(std::string command, Payload payload)
    : command_(std::move(command)), payload_(std::move(payload)) {}

void Args::fail(std::string_view key, const std::string& description) const {
  throw ArgError("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + description);
}

const Json& Args::value(std::string_view key) const {
  const Json* object = std::get_if<Json>(&payload_);
  // A bytes payload has no keys, so every keyed read fails here.
  if (!object) {
    fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
  }
  if (object->is_object()) {
    auto it = object->find(key);
    if (it != object->end()) return *it;
  }
  // Reached for a missing key and also for a payload that is JSON but not an object; fail never
  // returns.
  fail(key, "command " + command_ + " missing required key " + std::string(key));
}

std::string Args::text(std::string_view key) const {
  const Json& v = value(key);
  if (!v.is_string()) fail(key, type_mismatch(v, "a string"));
  return v.get<std::string>();
}

std::string Args::path(std::string_view key) const {
  std::string p = text(key);
  if (p.find('\0') != std::string::npos) fail(key, "path contains a NUL character");
  return p;
}

std::vector<std::string> Args::texts(std::string_view key) const {
  const Json& v = value(key);
  if (!v.is_array()) fail(key, type_mismatch(v, "a sequence"));
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const Json& item : v) {
    if (!item.is_string()) fail(key, type_mismatch(item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::vector<std::string> Args::paths(std::string_view key) const {
  auto list = texts(key);
  for (const auto& p : list) {
    // The NUL check runs only after every item has passed the string check, so a type error is
    // reported first.
    if (p.find('\0') != std::string::npos) fail(key, "path contains a NUL character");
  }
  return list;
}

bool Args::boolean(std::string_view key) const {
  const Json& v = value(key);
  if (!v.is_boolean()) fail(key, type_mismatch(v, "a boolean"));
  return v.get<bool>();
}

bool Args::given(std::string_view key) const {
  const Json* object = std::get_if<Json>(&payload_);
  // Unlike value(), this treats a null member as absent, so a given argument is always present and
  // not null.
  return object && given_member(*object, key);
}

// The match is exact and case-sensitive, and the first equal name gives the index.
std::size_t Args::choice(std::string_view key, std::span<const std::string_view> names) const {
  std::string name = text(key);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  fail(key, unknown_variant(name, names));
}

std::uint32_t Args::u32(std::string_view key) const {
  const Json& v = value(key);
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  // Integers may arrive as unsigned or signed, so both kinds are range-checked: 4294967296 and -1
  // both fail, and a float such as 3.0 falls to the type mismatch.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > kMax) fail(key, "invalid value: " + describe_json(v) + ", expected u32");
    return static_cast<std::uint32_t>(v.get<std::uint64_t>());
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < 0 || static_cast<std::uint64_t>(n) > kMax) {
      fail(key, "invalid value: " + describe_json(v) + ", expected u32");
    }
    return static_cast<std::uint32_t>(n);
  }
  fail(key, type_mismatch(v, "u32"));
}

}  // namespace zelvo
