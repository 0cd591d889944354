// The commands on this machine: figures against /proc, a loopback connection of the test's own,
// and signals to processes the test starts itself.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include <fstream>
#include <sstream>

#include "base/fd.hpp"
#include "base/pools.hpp"
#include "bridge/runtime.hpp"
#include "platform/battery_source.hpp"
#include "platform/linux/proc_parse.hpp"
#include "platform/signaller.hpp"
#include "platform/system_figures.hpp"
#include "support/answers.hpp"
#include "support/temp_dir.hpp"
#include "system/battery.hpp"

namespace zelvo {
namespace {

std::uint64_t meminfo_bytes(const std::string& key) {
  std::ifstream in("/proc/meminfo");
  std::string k;
  std::uint64_t v = 0;
  std::string unit;
  while (in >> k >> v >> unit) {
    if (k == key + ":") return v * 1024;
  }
  return 0;
}

// Some kernel thread of this machine, by pid and name; none where /proc shows none (a container).
std::optional<std::pair<std::uint32_t, std::string>> first_kernel_thread() {
  for (const auto& entry : proc::numeric_entries("/proc")) {
    auto stat = proc::parse_pid_stat(proc::read_text("/proc/" + entry + "/stat").value_or(""));
    if (stat && stat->kernel_thread && stat->ppid == 2) return std::pair{static_cast<std::uint32_t>(std::stoul(entry)), stat->name};
  }
  return std::nullopt;
}

// Starts `argv` as a grandchild that is not this process's descendant (its parent ends at once),
// optionally as another user; gives its pid once it runs `argv` (the pipe closes on exec), so a
// test never meets it half made: still this user's, still under this program's name.
pid_t start_orphan(const std::vector<std::string>& argv, std::optional<uid_t> as_user = std::nullopt) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::close(fds[0]);
      if (as_user && (::setgid(*as_user) != 0 || ::setuid(*as_user) != 0)) ::_exit(127);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    (void)!::write(fds[1], &grandchild, sizeof grandchild);
    ::_exit(0);
  }
  ::close(fds[1]);
  pid_t pid = -1;
  (void)!::read(fds[0], &pid, sizeof pid);
  char rest;
  for (ssize_t n; (n = ::read(fds[0], &rest, 1)) != 0;) {
    if (n < 0 && errno != EINTR) break;
  }
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  return pid;
}

std::string sleep_path() { return ::access("/usr/bin/sleep", X_OK) == 0 ? "/usr/bin/sleep" : "/bin/sleep"; }

class SystemLive : public testing::CommandTableTest {};

TEST_F(SystemLive, SystemStatsAgreesWithProc) {
  auto a = call("system_stats");
  ASSERT_TRUE(a.ok) << a.error;
  Json s = a.json();
  EXPECT_EQ(s["cpu"]["core_count"].get<std::uint64_t>(), static_cast<std::uint64_t>(::sysconf(_SC_NPROCESSORS_CONF)));
  EXPECT_EQ(s["memory"]["total"].get<std::uint64_t>(), meminfo_bytes("MemTotal"));
  auto available = static_cast<double>(meminfo_bytes("MemAvailable"));
  EXPECT_NEAR(s["memory"]["available"].get<double>(), available, available * 0.2);
  EXPECT_EQ(s["cpu"]["load_avg"].size(), 3u);
  EXPECT_FALSE(s["host"]["kernel"].get<std::string>().empty());
  double uptime = 0;
  std::ifstream("/proc/uptime") >> uptime;
  EXPECT_NEAR(s["host"]["uptime"].get<double>(), uptime, 2);
  const auto own = static_cast<std::uint32_t>(::getpid());
  auto& rows = s["processes"];
  ASSERT_FALSE(rows.empty());
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1]["pid"].get<std::uint32_t>(), rows[i]["pid"].get<std::uint32_t>());
  for (auto& r : rows) {
    if (r["pid"] == own) {
      EXPECT_FALSE(r["killable"].get<bool>());
    }
  }
  std::vector<std::string> keys;
  for (auto& [k, v] : s.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"cpu", "memory", "network", "battery", "processes", "host"}));
}

// The power supply of a driver that hands over figures no battery has: system_stats answers with
// a battery reading, the figures it cannot form left out, and the process goes on. Snapshots in a
// row read the battery once every five seconds, the others answer the reading kept.
TEST_F(SystemLive, SystemStatsAnswersAPowerSupplyOfImpossibleFigures) {
  testing::TempDir sys;
  for (auto [file, text] : {std::pair{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "50"},
                            {"power_now", "-9223372036854775808"}, {"voltage_now", "-1500"}}) {
    sys.write(std::string("BAT0/") + file, std::string(text) + "\n");
  }
  auto reads = std::make_shared<std::atomic<int>>(0);
  state.read_battery = [root = sys.path(), reads]() -> std::optional<BatteryStats> {
    ++*reads;
    auto d = battery_dictionary_from_sysfs(root);
    if (!d) return std::nullopt;
    return battery_from(*d);
  };
  const auto start = std::chrono::steady_clock::now();
  auto a = call("system_stats");
  ASSERT_TRUE(a.ok) << a.error;
  Json battery = a.json()["battery"];
  ASSERT_TRUE(battery.is_object()) << battery.dump();
  EXPECT_EQ(battery["percent"], 50.0);
  EXPECT_TRUE(battery["amperage"].is_null());
  EXPECT_TRUE(battery["watts"].is_null());
  EXPECT_EQ(battery["voltage"], -0.001);
  constexpr int kSnapshots = 4;
  for (int i = 1; i < kSnapshots; ++i) {
    auto again = call("system_stats");
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.json()["battery"], battery);
  }
  // However slow the machine, no more than one read per five whole seconds that passed.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(reads->load(), 1);
  EXPECT_LE(reads->load(), 1 + seconds / 5) << kSnapshots << " snapshots in " << seconds << " s";
}

// Every thread of the blocking pool held on a latch, and the battery read due: system_stats
// answers while the latch is still closed, having read the battery once.
TEST_F(SystemLive, SystemStatsAnswersWhileEveryBlockingThreadIsBusy) {
  struct Hold {
    std::mutex m;
    std::condition_variable cv;
    unsigned started = 0, ended = 0;
    bool open = false;
  };
  auto hold = std::make_shared<Hold>();
  const unsigned threads = pools::blocking_threads();
  for (unsigned i = 0; i < threads; ++i) {
    asio::post(Runtime::get().blocking(), [hold] {
      std::unique_lock lock(hold->m);
      ++hold->started;
      hold->cv.notify_all();
      hold->cv.wait(lock, [&] { return hold->open; });
      ++hold->ended;
      hold->cv.notify_all();
    });
  }
  const auto open = [&] {
    std::unique_lock lock(hold->m);
    hold->open = true;
    hold->cv.notify_all();
    hold->cv.wait_for(lock, std::chrono::seconds(60), [&] { return hold->ended == threads; });
  };
  {
    std::unique_lock lock(hold->m);
    const bool full = hold->cv.wait_for(lock, std::chrono::seconds(60), [&] { return hold->started == threads; });
    if (!full) {
      lock.unlock();
      open();
      FAIL() << "only " << hold->started << " of " << threads << " blocking threads started";
    }
  }
  auto reads = std::make_shared<std::atomic<int>>(0);
  state.read_battery = [reads]() -> std::optional<BatteryStats> {
    ++*reads;
    return std::nullopt;
  };
  auto a = call("system_stats");
  const bool answered_while_full = answers.count() == 1;
  open();
  // A late answer still has to land before the state it reads is gone.
  answers.wait_for(1);
  EXPECT_TRUE(answered_while_full);
  EXPECT_TRUE(a.ok) << a.error;
  EXPECT_EQ(reads->load(), 1);
}

TEST_F(SystemLive, LoopbackConnectionCountsForThisProcess) {
  UniqueFd server(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(server.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(server.get(), 1), 0);
  ASSERT_EQ(::getsockname(server.get(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
  UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  UniqueFd peer(::accept4(server.get(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_TRUE(peer);
  constexpr size_t kBytes = 3'000'000;
  std::string data(kBytes, 'z'), got(kBytes, 0);
  std::thread writer([&] {
    size_t sent = 0;
    while (sent < kBytes) sent += static_cast<size_t>(std::max<ssize_t>(0, ::send(client.get(), data.data() + sent, kBytes - sent, 0)));
  });
  size_t received = 0;
  while (received < kBytes) {
    ssize_t n = ::recv(peer.get(), got.data() + received, kBytes - received, 0);
    ASSERT_GT(n, 0);
    received += static_cast<size_t>(n);
  }
  writer.join();

  auto a = call("process_network");
  ASSERT_TRUE(a.ok) << a.error;
  const auto own = static_cast<std::uint32_t>(::getpid());
  bool found = false;
  for (auto& row : a.json()) {
    if (row["pid"] != own) continue;
    found = true;
    EXPECT_GE(row["rx"].get<std::uint64_t>(), kBytes);
    EXPECT_GE(row["tx"].get<std::uint64_t>(), kBytes);
  }
  EXPECT_TRUE(found) << a.json().dump();
}

TEST_F(SystemLive, EnergyListOfThisMachine) {
  // A busy thread of the test's own makes sure there is something to rank. The measure also
  // counts context switches, and a thread that wakes thousands of times a second keeps the test
  // among the first even on a machine whose every processor is busy with other programs.
  std::atomic<bool> stop = false;
  std::thread spin([&] {
    while (!stop) {
    }
  });
  std::thread waker([&] {
    while (!stop) std::this_thread::sleep_for(std::chrono::microseconds(10));
  });
  auto a = call("process_energy", {{"force", true}});
  stop = true;
  spin.join();
  waker.join();
  ASSERT_TRUE(a.ok) << a.error;
  auto rows = a.json();
  ASSERT_FALSE(rows.empty());
  EXPECT_LE(rows.size(), 20u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_GT(rows[i]["value"].get<double>(), 0);
    if (i > 0) {
      EXPECT_GE(rows[i - 1]["value"].get<double>(), rows[i]["value"].get<double>());
    }
  }
  const auto own = static_cast<std::uint32_t>(::getpid());
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](auto& r) { return r["pid"] == own; })) << rows.dump();
}

TEST_F(SystemLive, SpawnedSleepReceivesTermOrKill) {
  for (bool force : {false, true}) {
    pid_t child = ::fork();
    if (child == 0) {
      ::execl(sleep_path().c_str(), "sleep", "30", nullptr);
      ::_exit(127);
    }
    // Our own child is part of this program, so it is refused like the program itself.
    auto refused = call("kill_process", {{"pid", child}, {"force", force}});
    EXPECT_EQ(refused.error, "That is Zelvo itself.");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    pid_t orphan = start_orphan({sleep_path(), "30"});
    ASSERT_GT(orphan, 1);
    auto a = call("kill_process", {{"pid", orphan}, {"force", force}});
    EXPECT_TRUE(a.ok) << a.error;
    // The orphan is no longer ours to wait for; it is gone once /proc says so.
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
      std::ifstream stat("/proc/" + std::to_string(orphan) + "/stat");
      std::string line;
      gone = !std::getline(stat, line) || line.find(") Z ") != std::string::npos;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << force;
    if (!gone) ::kill(orphan, SIGKILL);
  }
}

TEST_F(SystemLive, SignalNumbersOfTermAndKill) {
  // The signal itself, seen by a waiting parent: our child, held by pidfd in the same way.
  for (auto [force, expected] : {std::pair{false, SIGTERM}, std::pair{true, SIGKILL}}) {
    pid_t child = ::fork();
    if (child == 0) {
      ::execl(sleep_path().c_str(), "sleep", "30", nullptr);
      ::_exit(127);
    }
    auto held = hold_process(static_cast<std::uint32_t>(child));
    ASSERT_TRUE(held);
    EXPECT_TRUE(send_signal(*held, force ? SIGKILL : SIGTERM));
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), expected);
  }
}

TEST_F(SystemLive, ZombieIsNoLongerRunningAndNotSignalled) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(7);
  // Not reaped yet: a zombie until waited for.
  for (int i = 0; i < 500; ++i) {
    auto stat = proc::parse_pid_stat(proc::read_text("/proc/" + std::to_string(child) + "/stat").value_or(""));
    if (stat && stat->state == 'Z') break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (bool force : {false, true}) {
    auto a = call("kill_process", {{"pid", child}, {"force", force}});
    EXPECT_EQ(a.error, "Process " + std::to_string(child) + " is no longer running.");
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

// The kernel gives a resident count of 0 for a process whose main thread has no memory map: one
// whose main thread ended while another runs on (the map is theirs, and real), and one that has
// ended. Neither is a real 0.
TEST_F(SystemLive, MemoryOfAProcessWithoutAMainThreadIsItsThreadsAndNoneOnceItEnded) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t leaderless = ::fork();
  if (leaderless == 0) {
    ::close(fds[0]);
    std::thread([fd = fds[1]] {
      // 8 MiB resident, then word that the main thread is gone.
      static std::vector<char> held(8 << 20, 'x');
      char ready = 1;
      while (true) {
        auto stat = proc::parse_pid_stat(proc::read_text("/proc/self/stat").value_or(""));
        if (stat && stat->state == 'Z') break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      (void)!::write(fd, &ready, 1);
      for (;;) ::pause();
    }).detach();
    ::syscall(SYS_exit, 0);  // this thread alone
  }
  ::close(fds[1]);
  char ready = 0;
  ASSERT_EQ(::read(fds[0], &ready, 1), 1);
  ::close(fds[0]);
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  for (int i = 0; i < 500; ++i) {
    auto stat = proc::parse_pid_stat(proc::read_text("/proc/" + std::to_string(ended) + "/stat").value_or(""));
    if (stat && stat->state == 'Z') break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  auto leader = proc::parse_pid_stat(proc::read_text("/proc/" + std::to_string(leaderless) + "/stat").value_or(""));
  ASSERT_TRUE(leader);
  EXPECT_EQ(leader->rss_pages, 0u) << "the kernel's own figure for such a process";

  auto figures = make_system_figures();
  std::map<std::uint32_t, ProcessFigures> by_pid;
  for (auto& p : figures->processes()) by_pid[p.pid] = p;
  ASSERT_TRUE(by_pid.count(static_cast<std::uint32_t>(leaderless)));
  ASSERT_TRUE(by_pid.count(static_cast<std::uint32_t>(ended)));
  EXPECT_GE(by_pid[static_cast<std::uint32_t>(leaderless)].memory.value_or(0), std::uint64_t{8} << 20);
  EXPECT_EQ(by_pid[static_cast<std::uint32_t>(ended)].memory, std::nullopt);
  EXPECT_GT(by_pid[static_cast<std::uint32_t>(::getpid())].memory.value_or(0), 0u);

  ::kill(leaderless, SIGKILL);
  ::waitpid(leaderless, nullptr, 0);
  ::waitpid(ended, nullptr, 0);
}

TEST_F(SystemLive, GrandchildAndThreadsOfTheAppAreTheApp) {
  // A child that starts a grandchild and waits for it: the grandchild is ours two levels down.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  if (child == 0) {
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::execl(sleep_path().c_str(), "sleep", "30", nullptr);
      ::_exit(127);
    }
    (void)!::write(fds[1], &grandchild, sizeof grandchild);
    ::waitpid(grandchild, nullptr, 0);
    ::_exit(0);
  }
  ::close(fds[1]);
  pid_t grandchild = -1;
  ASSERT_EQ(::read(fds[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
  ::close(fds[0]);
  auto a = call("kill_process", {{"pid", grandchild}, {"force", true}});
  EXPECT_EQ(a.error, "That is Zelvo itself.");
  EXPECT_EQ(::kill(grandchild, 0), 0);
  ::kill(grandchild, SIGKILL);
  ::waitpid(child, nullptr, 0);

  std::atomic<pid_t> tid = 0;
  std::atomic<bool> stop = false;
  std::thread worker([&] {
    tid = static_cast<pid_t>(::syscall(SYS_gettid));
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  while (tid == 0) std::this_thread::yield();
  a = call("kill_process", {{"pid", tid.load()}, {"force", false}});
  EXPECT_EQ(a.error, "That is Zelvo itself.");
  stop = true;
  worker.join();
}

TEST_F(SystemLive, ThreadOfAnotherProcessIsNamed) {
  // An orphan of this test with a second thread; it reports both ids, then waits to be ended.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  if (child == 0) {
    if (::fork() == 0) {
      ::close(fds[0]);
      std::thread([fd = fds[1]] {
        pid_t ids[2] = {::getpid(), static_cast<pid_t>(::syscall(SYS_gettid))};
        (void)!::write(fd, ids, sizeof ids);
        for (;;) ::pause();
      }).detach();
      for (;;) ::pause();
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  ::waitpid(child, nullptr, 0);
  pid_t ids[2] = {-1, -1};
  ASSERT_EQ(::read(fds[0], ids, sizeof ids), static_cast<ssize_t>(sizeof ids));
  ::close(fds[0]);
  auto name = proc::parse_pid_stat(proc::read_text("/proc/" + std::to_string(ids[0]) + "/stat").value_or(""));
  ASSERT_TRUE(name);
  auto a = call("kill_process", {{"pid", ids[1]}, {"force", true}});
  EXPECT_EQ(a.error, "Thread " + std::to_string(ids[1]) + " belongs to " + proc::process_name("/proc/" + std::to_string(ids[0]), name->name) +
                         " (process " + std::to_string(ids[0]) + "); only a whole process can be stopped.");
  EXPECT_EQ(::kill(ids[0], 0), 0);
  ::kill(ids[0], SIGKILL);
}

TEST_F(SystemLive, RefusalTable) {
  testing::TempDir dir;
  std::string protected_path = dir / "pipewire";
  ASSERT_EQ(::symlink(sleep_path().c_str(), protected_path.c_str()), 0);
  pid_t protected_pid = start_orphan({protected_path, "30"});

  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);

  const auto own = static_cast<std::uint32_t>(::getpid());
  struct Row { Json pid; std::string error; };
  std::vector<Row> rows{
      {0, "Refusing to signal the init process."},
      {1, "Refusing to signal the init process."},
      {own, "That is Zelvo itself."},
      {4294967295u, "Process 4294967295 is no longer running."},
      {2147483648u, "Process 2147483648 is no longer running."},
      {ended, "Process " + std::to_string(ended) + " is no longer running."},
      {protected_pid, "pipewire plays the sound of your session, stopping it would silence every program."},
  };
  // kthreadd's children are kernel threads; whoever runs the test, they are refused as such.
  if (auto kthread = first_kernel_thread()) {
    rows.push_back({kthread->first, kthread->second + " is part of the system's kernel and cannot be stopped."});
  }
  pid_t other_user = -1;
  if (::getuid() == 0) {
    other_user = start_orphan({sleep_path(), "30"}, 65534);
    rows.push_back({other_user, "sleep belongs to another user, so it can only be stopped with administrator rights."});
  }
  for (auto& r : rows) {
    for (bool force : {false, true}) {
      auto a = call("kill_process", {{"pid", r.pid}, {"force", force}});
      EXPECT_FALSE(a.ok) << r.pid;
      EXPECT_EQ(a.error, r.error) << r.pid;
    }
  }
  for (auto args : {Json{{"pid", -1}, {"force", false}}, Json{{"pid", 2.5}, {"force", false}}, Json{{"force", true}}}) {
    auto a = call("kill_process", args);
    EXPECT_TRUE(a.error.starts_with("invalid args `pid` for command `kill_process`")) << a.error;
  }
  // Still running after every refusal; ended by the test that started them.
  EXPECT_EQ(::kill(protected_pid, 0), 0);
  ::kill(protected_pid, SIGKILL);
  if (other_user > 0) ::kill(other_user, SIGKILL);
}

}  // namespace
}  // namespace zelvo
