// Argument lists for corvel's and the widget host's command-line readers: the input's bytes cut at
// each NUL into arguments, as the kernel hands argv over. Whatever they are, a refusal is one line
// with status 2, help and the version end with status 0 on standard output, and a start prints
// nothing.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/command_line.hpp"
#include "run/command_line.hpp"

namespace {

template <typename Line>
void check(const Line& line) {
  if (line.start) {
    if (line.status != 0 || !line.out.empty() || !line.err.empty()) std::abort();
  } else if (line.status == 2) {
    if (!line.out.empty() || line.err.empty() || line.err.find('\n') != line.err.size() - 1) std::abort();
  } else if (line.status != 0 || line.out.empty() || !line.err.empty()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  for (std::size_t from = 0; from <= bytes.size() && args.size() < 64;) {
    const std::size_t nul = bytes.find('\0', from);
    const std::size_t to = nul == std::string_view::npos ? bytes.size() : nul;
    args.push_back(bytes.substr(from, to - from));
    from = to + 1;
  }
  check(zelvo::read_command_line(args));
  const auto host = zelvo::widget_host::read_host_command_line(args, "default.so");
  check(host);
  // A value given is never empty, so the plug-in always names one.
  if (host.start && host.options.plugin.empty()) std::abort();
  return 0;
}
