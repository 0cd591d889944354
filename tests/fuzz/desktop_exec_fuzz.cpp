// A folder application's Exec line, from a desktop entry on disk: any bytes are read or refused,
// and what is read keeps the path as an argument and never comes back empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/linux/desktop_exec.hpp"

using namespace zelvo::desktop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view exec(reinterpret_cast<const char*>(data), size);
  const ExecFields fields{"/the/folder", "file:///the/folder", "Name", "/the/entry.desktop"};
  auto argv = exec_argv(exec, fields);
  if (!argv) return 0;
  if (argv->empty()) std::abort();
  if (std::none_of(argv->begin(), argv->end(), [&](const std::string& a) {
        return a.find(fields.path) != std::string::npos || a.find(fields.uri) != std::string::npos;
      })) {
    std::abort();
  }
  return 0;
}
