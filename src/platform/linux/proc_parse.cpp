/*
 * Turns the text of Linux /proc files into figures, and reads those files. Most parsers meet
 * missing or malformed fields with zeros, empty text or nullopt rather than an error. Counters are
 * added with saturation, so huge values stop at the maximum instead of wrapping. read_text,
 * numeric_entries and process_name touch the file system; the rest work on text alone.
 */
#include "platform/linux/proc_parse.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/fd.hpp"
#include "base/lines.hpp"
#include "base/number_text.hpp"
#include "platform/listing.hpp"

namespace zelvo::proc {
namespace {

// Splits on runs of spaces and tabs, so "a  b" gives two fields and an all-blank line gives none.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

}  // namespace

std::vector<CpuTicks> parse_cpu_ticks(std::string_view stat_text) {
  std::vector<CpuTicks> out;
  for (std::string_view line : lines(stat_text)) {
    // Only per-processor lines such as "cpu0" count; the "cpu " total line has a space at index 3
    // and is skipped.
    if (line.size() < 4 || line.substr(0, 3) != "cpu" || line[3] < '0' || line[3] > '9') continue;
    auto f = fields(line);
    // user nice system idle iowait irq softirq steal (guest is inside user already)
    std::uint64_t v[8] = {};
    // Field 0 is the label, so value i comes from field i+1; a short line leaves the missing
    // values zero.
    for (size_t i = 0; i < 8 && i + 1 < f.size(); ++i) v[i] = leading_u64(f[i + 1]);
    CpuTicks t;
    // Busy is user, nice, system, irq, softirq and steal; idle and iowait go only into the total.
    // For example, user 100, system 50 and idle 850 give busy 150 and total 1000.
    t.busy = saturating_add(saturating_add(saturating_add(v[0], v[1]), saturating_add(v[2], v[5])),
                            saturating_add(v[6], v[7]));
    t.total = saturating_add(t.busy, saturating_add(v[3], v[4]));
    out.push_back(t);
  }
  return out;
}

// Yields one figure per processor in now. A processor absent from before, or whose total did not
// rise or whose busy count fell, reads 0. For example, busy 150→300 and total 1000→1200 give
// 150/200 = 75 percent, capped at 100.
std::vector<float> cpu_use_between(const std::vector<CpuTicks>& before, const std::vector<CpuTicks>& now) {
  std::vector<float> out;
  for (size_t i = 0; i < now.size(); ++i) {
    float use = 0;
    if (i < before.size() && now[i].total > before[i].total && now[i].busy >= before[i].busy) {
      double busy = static_cast<double>(now[i].busy - before[i].busy);
      double total = static_cast<double>(now[i].total - before[i].total);
      use = static_cast<float>(std::min(100.0, busy / total * 100.0));
    }
    out.push_back(use);
  }
  return out;
}

MemoryFigures parse_meminfo(std::string_view text) {
  MemoryFigures m;
  std::optional<std::uint64_t> available, free_mem;
  for (std::string_view line : lines(text)) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto key = line.substr(0, colon);
    // meminfo states values in kB; each is scaled to bytes with saturation, so "MemTotal: 16384
    // kB" gives 16777216.
    auto kib = saturating_mul(leading_u64(trim_ascii(line.substr(colon + 1))), 1024);
    if (key == "MemTotal") m.total = kib;
    else if (key == "MemAvailable") available = kib;
    else if (key == "MemFree") free_mem = kib;
    else if (key == "SwapTotal") m.swap_total = kib;
    else if (key == "SwapFree") m.swap_free = kib;
  }
  // Kernels before 3.14 have no MemAvailable; free memory is the closest they say.
  m.available = std::min(m.total, available.value_or(free_mem.value_or(0)));
  // available was clamped to total just above, so this cannot underflow.
  m.used = m.total - m.available;
  m.swap_free = std::min(m.swap_free, m.swap_total);
  return m;
}

std::string parse_cpu_brand(std::string_view cpuinfo_text) {
  for (std::string_view line : lines(cpuinfo_text)) {
    auto colon = line.find(':');
    if (colon != std::string_view::npos && trim_ascii(line.substr(0, colon)) == "model name") {
      // The text after the colon is kept as written, leading space included.
      return std::string(line.substr(colon + 1));
    }
  }
  return {};
}

namespace {

// A value as the shell reads the file: inside a matching pair of quotes, and inside double ones a
// backslash keeps the next $ " \ or ` literal. Without a matching pair the value is as written.
std::string unquoted(std::string_view value) {
  if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front()) {
    return std::string(value);
  }
  const char quote = value.front();
  value = value.substr(1, value.size() - 2);
  if (quote == '\'') return std::string(value);
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && std::string_view("$\"\\`").find(value[i + 1]) != std::string_view::npos) ++i;
    out += value[i];
  }
  return out;
}

}  // namespace

std::string parse_os_release_name(std::string_view text) {
  for (std::string_view line : lines(text)) {
    if (line.starts_with("PRETTY_NAME=")) return unquoted(line.substr(12));
  }
  return {};
}

std::vector<InterfaceCounters> parse_net_dev(std::string_view text) {
  std::vector<InterfaceCounters> out;
  for (std::string_view line : lines(text)) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto name = trim_ascii(line.substr(0, colon));
    auto f = fields(line.substr(colon + 1));
    // Header lines have no colon. After the colon, field 0 is bytes received and field 8 is bytes
    // sent, so a line needs at least nine fields.
    if (name.empty() || f.size() < 9) continue;
    out.push_back({std::string(name), leading_u64(f[0]), leading_u64(f[8])});
  }
  return out;
}

std::optional<PidStat> parse_pid_stat(std::string_view text) {
  // The name lies between the first "(" and the last ")" because it may itself hold spaces and
  // parentheses: "12 (a) b) S 1 ..." gives "a) b".
  auto open = text.find('(');
  auto close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  PidStat s;
  s.name = std::string(text.substr(open + 1, close - open - 1));
  // Fields from the state on: state(3) ppid(4) ... flags(9) ... utime(14) stime(15) ... starttime(22) vsize(23) rss(24)
  auto f = fields(text.substr(close + 1));
  // Since f starts at the state, stat field k is f[k-3]: utime (14) is f[11], starttime (22) is
  // f[19], and rss (24) is f[21].
  if (f.size() < 22 || f[0].size() != 1) return std::nullopt;
  s.state = f[0][0];
  auto ppid = leading_u64(f[1]);
  s.ppid = ppid > 0xffffffffu ? 0 : static_cast<std::uint32_t>(ppid);
  // The flags bit 0x00200000 (PF_KTHREAD) marks a kernel thread.
  s.kernel_thread = (leading_u64(f[6]) & 0x00200000u) != 0;
  s.utime = leading_u64(f[11]);
  s.stime = leading_u64(f[12]);
  s.starttime = leading_u64(f[19]);
  s.rss_pages = f[21].starts_with('-') ? 0 : leading_u64(f[21]);
  return s;
}

std::string full_name(std::string_view short_name, std::string_view cmdline) {
  // Only a name of exactly kShortNameBytes may have been cut short, so only then is the command
  // line consulted.
  if (short_name.size() != kShortNameBytes) return std::string(short_name);
  auto word = cmdline.substr(0, cmdline.find('\0'));
  // A program that rewrote its arguments as one text ("name --flag") has no NUL after the first word.
  if (word.size() == cmdline.size() || word.size() + 1 == cmdline.size()) word = word.substr(0, word.find(' '));
  auto slash = word.rfind('/');
  auto base = slash == std::string_view::npos ? word : word.substr(slash + 1);
  // The command's base name is used only when it is longer than the short name and starts with it;
  // an unrelated program name keeps the short name.
  if (base.size() <= short_name.size() || !base.starts_with(short_name)) return std::string(short_name);
  return std::string(base);
}

std::optional<std::uint32_t> parse_status_tgid(std::string_view status_text) {
  std::optional<std::uint32_t> tgid;
  for (std::string_view line : lines(status_text)) {
    if (!tgid && line.starts_with("Tgid:")) tgid = parse_unsigned<std::uint32_t>(trim_ascii(line.substr(5)));
  }
  return tgid;
}

std::optional<PidIo> parse_pid_io(std::string_view text) {
  PidIo io;
  bool seen = false;
  for (std::string_view line : lines(text)) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto key = line.substr(0, colon);
    auto value = leading_u64(trim_ascii(line.substr(colon + 1)));
    if (key == "read_bytes") io.read_bytes = value, seen = true;
    else if (key == "write_bytes") io.write_bytes = value, seen = true;
  }
  // Text that contains neither key, empty text included, gives nullopt, which sets it apart from a
  // reading of zero bytes.
  if (!seen) return std::nullopt;
  return io;
}

std::uint64_t parse_context_switches(std::string_view status_text) {
  std::uint64_t sum = 0;
  for (std::string_view line : lines(status_text)) {
    if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:")) {
      sum = saturating_add(sum, leading_u64(trim_ascii(line.substr(line.find(':') + 1))));
    }
  }
  return sum;
}

std::optional<std::uint64_t> socket_inode(std::string_view link) {
  if (!link.starts_with("socket:[") || !link.ends_with("]")) return std::nullopt;
  // For example, "socket:[4021]" gives 4021, and "pipe:[7]" gives nullopt.
  return parse_unsigned<std::uint64_t>(link.substr(8, link.size() - 9));
}

std::vector<std::string> numeric_entries(const std::string& folder) {
  std::vector<std::string> names = entry_names(folder);
  // Keeps names that start with a digit: pids in /proc, descriptor numbers in fd folders, thread
  // ids in task.
  std::erase_if(names, [](const std::string& n) { return n.empty() || n[0] < '0' || n[0] > '9'; });
  return names;
}

std::optional<std::string> read_text(const std::string& path, size_t limit) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string out;
  char buf[8192];
  // A file longer than limit is cut there without error; a read error returns nullopt even after
  // some text has arrived.
  while (out.size() < limit) {
    ssize_t n = ::read(fd.get(), buf, std::min(sizeof buf, limit - out.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

std::string process_name(const std::string& dir, std::string short_name) {
  if (short_name.size() != kShortNameBytes) return short_name;
  // A missing command line gives empty text, and full_name then finds no longer word and keeps the
  // short name.
  return full_name(short_name, read_text(dir + "/cmdline", 4096).value_or(""));
}

}  // namespace zelvo::proc
