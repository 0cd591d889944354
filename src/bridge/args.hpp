#pragma once
// Reading a command's arguments from the call's payload, with the page-facing error texts.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/call.hpp"

namespace zelvo {

// A missing or mistyped argument: the command does not run and the call is rejected with text().
class ArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Args {
 public:
  Args(std::string command, Payload payload);

  std::string text(std::string_view key) const;
  // A text that names a path: a NUL character would truncate it on its way to the system.
  std::string path(std::string_view key) const;
  std::vector<std::string> texts(std::string_view key) const;
  std::vector<std::string> paths(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::uint32_t u32(std::string_view key) const;
  // A text that must be one of `names`; its index among them.
  std::size_t choice(std::string_view key, std::span<const std::string_view> names) const;

  // Optional arguments: a key that is absent or null is not given.
  bool given(std::string_view key) const;
  // The value as sent, for an argument with a shape of its own; a problem with it is reported
  // through fail().
  const Json& value(std::string_view key) const;
  // Rejects the call with the invalid-arguments text for `key`.
  [[noreturn]] void fail(std::string_view key, const std::string& description) const;

 private:

  std::string command_;
  Payload payload_;
};

// How the JSON reader describes a value it did not expect, e.g. "floating point `2.5`".
std::string describe_json(const Json& value);

// The descriptions of a bad value that fail() takes: "invalid type: map, expected a string",
// "unknown variant `x`, expected one of `a`, `b`".
std::string type_mismatch(const Json& value, std::string_view expected);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);

// The member of an object under `key`, or none when it is absent or null (or `object` is not one).
const Json* given_member(const Json& object, std::string_view key);

}  // namespace zelvo
