#include "platform/linux/desktop_exec.hpp"

namespace zelvo::desktop {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

Result<std::vector<std::string>> exec_argv(std::string_view exec, const ExecFields& fields) {
  if (exec.size() > kExecMax) return Error{"its command line is too long"};
  std::vector<std::string> argv;
  bool gave_file = false;
  std::size_t i = 0;
  while (i < exec.size()) {
    while (i < exec.size() && blank(exec[i])) ++i;
    if (i == exec.size()) break;
    std::string arg;
    bool quoted = false;  // some of it was quoted: an empty result is still an argument
    bool whole_code = false;  // the argument is one field code standing alone
    const std::size_t start = i;
    while (i < exec.size() && !blank(exec[i])) {
      const char c = exec[i];
      if (c == '"') {
        quoted = true;
        ++i;
        while (i < exec.size() && exec[i] != '"') {
          if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
          arg += exec[i++];
        }
        if (i == exec.size()) return Error{"its command line has an unclosed quote"};
        ++i;
      } else if (c == '\\' && i + 1 < exec.size()) {
        arg += exec[i + 1];
        i += 2;
      } else if (c == '%' && i + 1 < exec.size()) {
        const char code = exec[i + 1];
        i += 2;
        whole_code = start + 2 == i && (i == exec.size() || blank(exec[i]));
        switch (code) {
          case 'f': case 'F': arg += fields.path; gave_file = true; break;
          case 'u': case 'U': arg += fields.uri; gave_file = true; break;
          case 'c': arg += fields.name; break;
          case 'k': arg += fields.location; break;
          case '%': arg += '%'; whole_code = false; break;
          default: break;  // %i (no icon is handed over), the deprecated codes, unknown ones
        }
      } else {
        arg += c;
        ++i;
      }
    }
    // A code that stands for nothing leaves no empty argument behind.
    if (!arg.empty() || quoted || !whole_code) argv.push_back(std::move(arg));
  }
  if (argv.empty()) return Error{"its command line is empty"};
  if (!gave_file) argv.push_back(fields.path);
  return argv;
}

}  // namespace zelvo::desktop
