#pragma once
// Reading a command's arguments from the call's payload, with the page-facing error texts.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/call.hpp"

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

 private:
  const Json& value_of(std::string_view key) const;
  [[noreturn]] void fail(std::string_view key, const std::string& description) const;

  std::string command_;
  Payload payload_;
};

// How the JSON reader describes a value it did not expect, e.g. "floating point `2.5`".
std::string describe_json(const Json& value);

}  // namespace zelvo
