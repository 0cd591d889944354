// Every /proc and os-release reader over the same bytes: each must take any file content.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/linux/proc_parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace zelvo::proc;
  auto ticks = parse_cpu_ticks(text);
  (void)cpu_use_between(ticks, parse_cpu_ticks(text.substr(size / 2)));
  (void)parse_meminfo(text);
  (void)parse_cpu_brand(text);
  (void)parse_os_release_name(text);
  (void)parse_net_dev(text);
  if (auto stat = parse_pid_stat(text)) (void)full_name(stat->name, text.substr(size / 3));
  (void)full_name(text.substr(0, kShortNameBytes), text);
  (void)parse_status_tgid(text);
  (void)parse_pid_io(text);
  (void)parse_context_switches(text);
  (void)socket_inode(text);
  return 0;
}
