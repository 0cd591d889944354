// Any bytes as an Info.plist: every form is detected from them and must parse or refuse safely.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/plist.hpp"

// The limits every run needs, placed before the command line's own flags so those still win. A
// crafted list runs away in memory or time rather than crashing, which only an RSS limit and a
// per-input timeout report: every list of up to the Info.plist cap (4 MiB, the longest input
// allowed here) is read in well under the 2 s allowed, or that is a finding. Nesting and shared
// references need inputs longer than the 4 KB libFuzzer settles on for a corpus of small files.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static char limits[][24] = {"-rss_limit_mb=512", "-timeout=2", "-max_len=4194304"};
  static std::vector<char*> args;
  args.assign(*argv, *argv + 1);
  for (char* f : limits) args.push_back(f);
  args.insert(args.end(), *argv + 1, *argv + *argc);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size() - 1);
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto p = zelvo::parse_plist(bytes)) (void)p->string("CFBundleIdentifier");
  (void)zelvo::parse_text_plist(bytes);
  return 0;
}
