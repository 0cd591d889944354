#include "platform/removal/macos/trash_command.hpp"

#include <chrono>

#include "base/text.hpp"
#include "platform/removal/trash_mover.hpp"

namespace zelvo::macos {
namespace {

// Length of the UTF-8 sequence that a lead byte announces (1 for a byte that starts none).
size_t announced_length(unsigned char b) {
  if (b >= 0xF0 && b <= 0xF7) return 4;
  if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
  if (b >= 0xC0) return 2;
  return 1;
}

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

std::string applescript_path_literal(std::string_view path) {
  std::string out;
  out.reserve(path.size() + 8);
  size_t i = 0;
  while (i < path.size()) {
    const auto b = static_cast<unsigned char>(path[i]);
    const size_t n = announced_length(b);
    if (n > 1 && i + n <= path.size() && is_valid_utf8(path.substr(i, n))) {
      out.append(path.substr(i, n));
      i += n;
      continue;
    }
    if (b >= 0x80) {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    } else {
      if (b == '"' || b == '\\') out.push_back('\\');
      out.push_back(static_cast<char>(b));
    }
    ++i;
  }
  return out;
}

std::string finder_trash_statement(std::string_view path) {
  return "tell application \"Finder\" to delete { POSIX file \"" + applescript_path_literal(path) + "\" }";
}

std::vector<std::string> finder_trash_argv(std::string_view path) {
  return {"osascript", "-e", finder_trash_statement(path)};
}

Removal<Done> finder_trash_outcome(const Result<ProgramRun>& run) {
  if (!run) return refusal(Refused::io, "osascript could not be started: " + run.error());
  if (run->succeeded()) return Done{};
  std::string kind = "the script failed";
  if (run->timed_out) {
    kind += " (no answer in time)";
  } else if (run->term_signal == 0) {
    kind += " (code " + std::to_string(run->exit_code) + ")";
  } else {
    kind += " (signal " + std::to_string(run->term_signal) + ")";
  }
  return refusal(Refused::io, kind + ": The AppleScript exited with error. stderr: " + error_excerpt(run->err));
}

Removal<Done> run_finder_trash(std::string_view resolved) {
  RunOptions options;
  // The Finder may be slow with a large folder or wait on a dialog of its own; the deadline only
  // keeps a hung script from holding the blocking pool forever.
  options.timeout = std::chrono::minutes(10);
  options.capture_stderr = true;
  return finder_trash_outcome(run_program(finder_trash_argv(resolved), options));
}

Removal<Done> move_to_trash_with_finder(std::string_view path) {
  auto target = trash_target(path);
  if (!target) return target.failure();
  return run_finder_trash(*target);
}

}  // namespace zelvo::macos
