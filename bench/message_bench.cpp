// The page's message as the bridge reads it, in the shapes that cost the parser most per byte,
// from a size the page really sends up to far past the bound: the time to the answer (the call or
// its refusal) and the memory the reading took at its peak. Each reading runs in a process of its
// own, so its peak is its own.
//
//   message_bench [MiB ...]     (default: 1 4 16 17 100 200)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bridge/message.hpp"

namespace {

struct Shape {
  const char* name;
  std::function<std::string(std::size_t)> value;  // a JSON value of about that many bytes
};

// `piece`, separated by commas, in an array about `bytes` long.
std::string repeated(const std::string& piece, std::size_t bytes) {
  std::string out = "[";
  out.reserve(bytes + piece.size() + 2);
  while (out.size() + piece.size() + 1 < bytes) {
    if (out.size() > 1) out += ',';
    out += piece;
  }
  return out + "]";
}

const Shape kShapes[] = {
    {"paths of 200 bytes", [](std::size_t n) { return repeated("\"/home/user/" + std::string(186, 'p') + "\"", n); }},
    {"empty arrays", [](std::size_t n) { return repeated("[]", n); }},
    {"empty objects", [](std::size_t n) { return repeated("{}", n); }},
    {"zeros", [](std::size_t n) { return repeated("0", n); }},
    {"empty strings", [](std::size_t n) { return repeated("\"\"", n); }},
    {"one string", [](std::size_t n) { return "\"" + std::string(n > 2 ? n - 2 : 0, 's') + "\""; }},
    {"escapes", [](std::size_t n) {
       std::string s = "\"";
       while (s.size() + 7 < n) s += "\\u0001";
       return s + "\"";
     }},
};

// The process's resident memory, or its peak since the last reset, in KiB.
long status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string k; in >> k;) {
    long kib = 0;
    if (k == key && in >> kib) return kib;
  }
  return 0;
}

// Starts the peak afresh from what is resident now (Linux 4.0 and later).
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atof(argv[i]));
  if (sizes.empty()) sizes = {1, 4, 16, 17, 100, 200};
  std::printf("bound %zu bytes (%.1f MiB)\n", zelvo::kMessageByteLimit, zelvo::kMessageByteLimit / 1048576.0);
  std::printf("%-20s %9s %12s %10s  %s\n", "shape", "MiB", "ms", "MiB taken", "answer");
  for (double mib : sizes) {
    for (const auto& shape : kShapes) {
      int fds[2];
      if (::pipe(fds) != 0) return 1;
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(fds[0]);
        const auto bytes = static_cast<std::size_t>(mib * 1048576);
        const std::string text = R"({"cmd":"delete_to_trash","args":{"paths":)" + shape.value(bytes) + "}}";
        reset_peak();
        const long before = status_kib("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        auto m = zelvo::read_page_message(text);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const long after = status_kib("VmHWM:");
        char line[512];
        const int n = std::snprintf(line, sizeof line, "%-20s %9.1f %12.1f %10.1f  %s\n", shape.name,
                                    text.size() / 1048576.0, ms, (after - before) / 1024.0,
                                    m ? "read" : m.error().c_str());
        (void)!::write(fds[1], line, static_cast<std::size_t>(n));
        std::_Exit(0);
      }
      ::close(fds[1]);
      char buf[512];
      ssize_t got = ::read(fds[0], buf, sizeof buf - 1);
      ::close(fds[0]);
      ::waitpid(pid, nullptr, 0);
      if (got > 0) {
        buf[got] = 0;
        std::fputs(buf, stdout);
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
