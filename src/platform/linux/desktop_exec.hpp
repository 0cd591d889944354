#pragma once
// The argument vector of a desktop entry's Exec line, so a folder application can be started
// without the desktop library's launcher, which waits on the session bus with no bound. Pure:
// the line comes from a file on disk.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace zelvo::desktop {

// Longer Exec lines are refused rather than read: no real entry comes near.
inline constexpr std::size_t kExecMax = 16 * 1024;

// What the field codes stand for.
struct ExecFields {
  std::string path;      // %f, %F
  std::string uri;       // %u, %U
  std::string name;      // %c
  std::string location;  // %k: the entry's own file
};

// Arguments as the desktop entry rules split them: separated by blanks, double quotes grouping
// (a backslash in them takes the next character as it is), field codes replaced outside quotes.
// A line without a file or URI code gets the path as its last argument. Deprecated and unknown
// codes are dropped. The error says what is wrong with the line.
Result<std::vector<std::string>> exec_argv(std::string_view exec, const ExecFields& fields);

}  // namespace zelvo::desktop
