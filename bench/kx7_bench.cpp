// Costs of talking to the unit (kx7sim): one exchange over each transport
// beside the bare system calls or round trip it is made of, the exchange
// lock, a serial exchange paced as a real 38400-baud line, discovery, the
// console's --percent beside --status --json, --check, --get all --json and
// --set as whole processes, and the monitor's metrics file written.
//
// A figure and its baseline are timed in one loop, turn about, so that a
// slow spell of the machine (a busy disk, a build next door) weighs on both
// alike; each pair reports the mean of both per iteration and their ratio
// as counters.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <sys/file.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <initializer_list>
#include <string>
#include <vector>

#include "home.h"
#include "link/exchange-lock.h"
#include "link/reply-check.h"
#include "app/app-log.h"
#include "link/kx7.h"
#include "link/unit-name.h"
#include "record.h"
#include "app/paths.h"
#include "sim_process.h"
#include "app/data-file.h"
#include "metrics.h"
#include "unit/unit-state.h"

extern char **environ;

namespace kx7 {
namespace {

struct World {
  test::SimProcess sim;
  test::TempHome home{sim};
  std::string silent1 = home.path() + "/silent1";
  std::string silent2 = home.path() + "/silent2";
  World() {
    mkdir(silent1.c_str(), 0755);
    mkdir(silent2.c_str(), 0755);
  }
};

World &world() {
  static World w;
  return w;
}

// A second unit on a serial line paced at 38400 baud, as a real one's wire.
test::SimProcess &paced_sim() {
  static test::SimProcess sim(test::SimOptions{false, true, "ttyS0", 38400});
  return sim;
}

using steady = std::chrono::steady_clock;

template <class Work>
double timed_us(Work &work) {
  const auto start = steady::now();
  work();
  return std::chrono::duration<double, std::micro>(steady::now() - start).count();
}

// Times `a` and `b` in one loop, turn about which goes first. Counters:
// the mean of each per iteration in microseconds, their difference, and
// a / b.
template <class A, class B>
void interleaved(benchmark::State &state, const char *a_name, A a, const char *b_name, B b) {
  double a_us = 0, b_us = 0;
  long n = 0;
  for (auto _ : state) {
    if (n % 2 == 0) {
      a_us += timed_us(a);
      b_us += timed_us(b);
    } else {
      b_us += timed_us(b);
      a_us += timed_us(a);
    }
    ++n;
    if (state.error_occurred()) break;
  }
  if (n == 0 || b_us <= 0) return;
  state.counters[a_name] = a_us / n;
  state.counters[b_name] = b_us / n;
  state.counters["difference_us"] = (a_us - b_us) / n;
  state.counters["ratio"] = a_us / b_us;
}

_kx7info &record(int transport) {
  static _kx7info info;
  test::init_record(info, world().sim, transport);
  return info;
}

unsigned char *config_read_buffer() {
  static unsigned char buf[CMD_BUFF_ALLOC];
  init_kx7_buffer(buf);
  buf[hdr::CMD] = CMD_READ_BUFFER;
  set_kx7buff_chksum(buf);
  return buf;
}

// The system calls of one command-file exchange, with nothing else: the
// exchange lock (open, fstat, flock, close), the first write (open, fstat,
// write, syncfs, fsync, fdatasync, close), the direct-I/O write (open,
// fstat, write, close), the read of the reply (open, fstat, read, close)
// and the unlink. The three fstats are the checks that the command file
// is one to trust.
struct bare_file_exchange {
  std::string name = world().sim.volume() + "/kx7cmd";
  std::string lock = exchange_lock_path(world().sim.volume().c_str());
  void *aligned = std::aligned_alloc(4096, 4096);
  ~bare_file_exchange() { std::free(aligned); }
  void operator()() const {
    struct stat st{};
    const int lock_fd = open(lock.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    fstat(lock_fd, &st);
    flock(lock_fd, LOCK_EX | LOCK_NB);
    unsigned char *buf = config_read_buffer();
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    fstat(fd, &st);
    benchmark::DoNotOptimize(write(fd, buf, 1024));
    syncfs(fd);
    fsync(fd);
    fdatasync(fd);
    close(fd);
    fd = open(name.c_str(), O_RDWR | O_CREAT | O_DIRECT | O_NOFOLLOW | O_CLOEXEC, 0600);
    fstat(fd, &st);
    std::memcpy(aligned, buf, 1024);
    benchmark::DoNotOptimize(write(fd, aligned, 1024));
    close(fd);
    fd = open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    fstat(fd, &st);
    benchmark::DoNotOptimize(read(fd, buf, 1024));
    close(fd);
    unlink(name.c_str());
    close(lock_fd);
  }
};

void BM_ExchangeFileVsBare(benchmark::State &state) {
  _kx7info &info = record(TRANSPORT_FILE);
  const bare_file_exchange bare;
  interleaved(
      state, "exchange_us",
      [&] {
        if (read_buffers(&info, BUFF_CONFIG) != 0) state.SkipWithError("exchange failed");
      },
      "bare_us", [&] { bare(); });
}

// The lock's share of an exchange: the same exchange through the retry
// loop, which holds the lock, and as one bare attempt of the transport.
void BM_ExchangeWithAndWithoutLock(benchmark::State &state) {
  _kx7info &info = record(TRANSPORT_FILE);
  unsigned char buf[CMD_BUFF_ALLOC];
  interleaved(
      state, "locked_us",
      [&] {
        std::memcpy(buf, config_read_buffer(), sizeof buf);
        if (send_command_kx7(&info, buf) != 0) state.SkipWithError("exchange failed");
      },
      "unlocked_us",
      [&] {
        std::memcpy(buf, config_read_buffer(), sizeof buf);
        if (send_command_kx7_file(&info, buf) != 0) state.SkipWithError("exchange failed");
      });
}

// The lock alone, taken and released with no one else waiting.
void BM_ExchangeLockAlone(benchmark::State &state) {
  const std::string volume = world().sim.volume();
  for (auto _ : state) {
    const exchange_lock lock(volume.c_str());
    benchmark::DoNotOptimize(lock.ok());
  }
}

// The simulator's own answer time over the serial port: a frame written and
// its reply read, blocking, with no host logic around it.
struct bare_serial_round_trip {
  int fd = -1;
  unsigned char frame[16 + 256] = {'r', 'e', 'm', 'o', 't', 'e', 0, 0, 1, 0, 3, 0, 0, 0, 0, 0x0D};
  explicit bare_serial_round_trip(const std::string &port) : fd(open(port.c_str(), O_RDWR | O_NOCTTY)) {
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
  }
  ~bare_serial_round_trip() { close(fd); }
  bool operator()() {
    unsigned char reply[768];
    std::memcpy(frame + 16, config_read_buffer(), 256);
    benchmark::DoNotOptimize(write(fd, frame, sizeof frame));
    size_t got = 0;
    while (got < sizeof reply) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      const ssize_t n = read(fd, reply + got, sizeof reply - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return got == sizeof reply;
  }
};

void BM_ExchangeSerialVsBare(benchmark::State &state) {
  _kx7info &info = record(TRANSPORT_SERIAL);
  bare_serial_round_trip bare(world().sim.serial_device());
  interleaved(
      state, "exchange_us",
      [&] {
        if (read_buffers(&info, BUFF_CONFIG) != 0) state.SkipWithError("exchange failed");
      },
      "bare_us",
      [&] {
        if (!bare()) state.SkipWithError("short reply");
      });
}

// One read of the configuration from a unit whose line runs at 38400 baud:
// 272 bytes out and 768 back are 1040 bytes, 3840 a second on the wire.
void BM_ExchangeSerialPaced(benchmark::State &state) {
  static _kx7info info;
  info.transport = TRANSPORT_SERIAL;
  std::snprintf(info.path, sizeof info.path, "%s", paced_sim().serial_device().c_str());
  for (auto _ : state)
    if (read_buffers(&info, BUFF_CONFIG) != 0) state.SkipWithError("exchange failed");
}

// What each serial exchange adds for its own safety: gathering the reply
// through the check that it answers this request (sequence and echo), and
// judging it.
void BM_SerialReplyChecks(benchmark::State &state) {
  unsigned char request[CMD_BUFF_ALLOC];
  init_kx7_buffer(request);
  request[hdr::CMD] = CMD_READ_BUFFER;
  unsigned char reply[CMD_BUFF_SIZE];
  std::memcpy(reply, request, sizeof reply);
  reply[hdr::STATUS] = hdr::STATUS_DONE;
  reply[hdr::ECHO_CMD] = CMD_READ_BUFFER;
  serial_reply r;
  for (auto _ : state) {
    start_serial_reply(r, 768, key_of(request));
    for (int at = 0; at < 768; at += 64) {  // as the line delivers it, in pieces
      std::memcpy(r.bytes + r.have, reply + at, 64);
      serial_reply_took(r, 64);
    }
    benchmark::DoNotOptimize(judge_reply(r.bytes, r.key));
  }
}

// The flush of stale input before each frame, on the simulator's port.
void BM_SerialFlush(benchmark::State &state) {
  const int fd = open(world().sim.serial_device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  for (auto _ : state) benchmark::DoNotOptimize(tcflush(fd, TCIFLUSH));
  close(fd);
}

// One application-log entry, from open to close, into a log of a given
// shape. The log is never reset between entries, so the rare entry that
// trims it is counted at its share.
void log_entries(benchmark::State &state, const std::string &initial, size_t reset_above) {
  test::TempHome home;
  const std::string log = home.app_log_path();
  std::ofstream(log) << initial;
  for (auto _ : state) {
    write_kx7_app_log("Benchmark", "an entry of ordinary length, much like the ones the programs write");
    if (reset_above > 0) {
      struct stat st{};
      if (stat(log.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) > reset_above) {
        state.PauseTiming();
        std::ofstream(log, std::ios::trunc) << initial;
        state.ResumeTiming();
      }
    }
  }
}

void BM_AppLogEntrySmallLog(benchmark::State &state) { log_entries(state, "", 64 * 1024); }

// Over the limit in a handful of 64 KiB lines: the shape that once made
// every entry rewrite and force the whole log to disk.
void BM_AppLogEntryAtLimitFewLongLines(benchmark::State &state) {
  std::string lines;
  while (lines.size() <= static_cast<size_t>(LOG_SIZE_LIMIT)) lines += std::string(64 * 1024 - 1, 'x') + "\n";
  log_entries(state, lines, 0);
}

// For information: the one entry that trims such a log (copy of the kept
// part and its flush to disk), the log put back over the limit each time.
void BM_AppLogTrimmingEntry(benchmark::State &state) {
  test::TempHome home;
  const std::string log = home.app_log_path();
  std::string lines;
  while (lines.size() <= static_cast<size_t>(LOG_SIZE_LIMIT)) lines += std::string(64 * 1024 - 1, 'x') + "\n";
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(log, std::ios::trunc) << lines;
    state.ResumeTiming();
    write_kx7_app_log("Benchmark", "the entry that trims");
  }
}

void find_with_mounts(benchmark::State &state, const std::string &table, const std::function<void()> &before = {}) {
  const std::string file = world().home.path() + "/bench-mounts";
  std::ofstream(file) << table;
  setenv("KX7_MOUNTS", file.c_str(), 1);
  static _kx7info info;
  for (auto _ : state) {
    if (before) before();
    if (kx7_find_adapter(&info) != 0) state.SkipWithError("unit not found");
  }
  setenv("KX7_MOUNTS", world().sim.mounts_file().c_str(), 1);
}

void BM_DiscoveryUnitOnFirstLine(benchmark::State &state) {
  find_with_mounts(state, "/dev/kx7sim " + world().sim.volume() + " fuse rw 0 0\n");
}

// A first start (nothing remembered) past two silent volumes: all three
// are asked together, and the unit wins once the two ahead of it have
// failed every attempt.
void BM_DiscoveryUnitOnThirdLine(benchmark::State &state) {
  const std::string last_unit = world().home.data_dir() + "/" + LAST_UNIT_FILE;
  find_with_mounts(
      state,
      "/dev/sda1 " + world().silent1 + " ext4 rw 0 0\n/dev/sda2 " + world().silent2 + " ext4 rw 0 0\n/dev/kx7sim " +
          world().sim.volume() + " fuse rw 0 0\n",
      [&] { std::remove(last_unit.c_str()); });
}

// A mount table of `silent` silent volumes (plain directories) and then the
// unit's volume.
std::string table_past_silent(int silent) {
  std::string table;
  for (int i = 0; i < silent; ++i) {
    const std::string dir = world().home.path() + "/silent-table-" + std::to_string(i);
    mkdir(dir.c_str(), 0755);
    table += "/dev/sd" + std::string(1, static_cast<char>('c' + i)) + "1 " + dir + " ext4 rw 0 0\n";
  }
  return table + "/dev/kx7sim " + world().sim.volume() + " fuse rw 0 0\n";
}

// One search with the given mount table; the remembered unit forgotten
// first for a first start.
bool find_in(const std::string &table, bool first_start) {
  const std::string file = world().home.path() + "/bench-mounts-" + std::to_string(std::hash<std::string>{}(table));
  if (access(file.c_str(), F_OK) != 0) std::ofstream(file) << table;
  setenv("KX7_MOUNTS", file.c_str(), 1);
  if (first_start) std::remove((world().home.data_dir() + "/" + LAST_UNIT_FILE).c_str());
  static _kx7info info;
  const bool found = kx7_find_adapter(&info) == 0;
  setenv("KX7_MOUNTS", world().sim.mounts_file().c_str(), 1);
  return found && std::strcmp(info.path, world().sim.volume().c_str()) == 0;
}

constexpr int BENCH_SILENT_VOLUMES = 12;

// A second start, the unit remembered, past twelve silent volumes beside
// one with none ahead of it: the silent volumes are never asked.
void BM_DiscoverySecondStartPastSilentVolumes(benchmark::State &state) {
  const std::string past = table_past_silent(BENCH_SILENT_VOLUMES), none = table_past_silent(0);
  if (!find_in(past, true)) state.SkipWithError("unit not found");
  interleaved(
      state, "past_us",
      [&] {
        if (!find_in(past, false)) state.SkipWithError("unit not found");
      },
      "none_us",
      [&] {
        if (!find_in(none, false)) state.SkipWithError("unit not found");
      });
}

// A first start past twelve silent volumes beside one past a single silent
// volume: asked together, twelve cost about what one does.
void BM_DiscoveryFirstStartPastSilentVolumes(benchmark::State &state) {
  const std::string past = table_past_silent(BENCH_SILENT_VOLUMES), one = table_past_silent(1);
  interleaved(
      state, "past_us",
      [&] {
        if (!find_in(past, true)) state.SkipWithError("unit not found");
      },
      "one_us",
      [&] {
        if (!find_in(one, true)) state.SkipWithError("unit not found");
      });
}

// kx7-console run to its end with the given arguments; false when it could
// not be started or failed.
bool run_console(std::initializer_list<const char *> args) {
  char arg0[] = KX7_CONSOLE_PATH;
  std::vector<char *> argv{arg0};
  for (const char *a : args) argv.push_back(const_cast<char *>(a));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const bool started = posix_spawn(&pid, arg0, &quiet, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&quiet);
  if (!started) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) != 255;
}

// A console command (run() starts it, false when it failed) beside
// --percent, turn about, as whole processes.
template <class Run>
void console_vs_percent(benchmark::State &state, const char *name, Run run) {
  world();
  setenv("USER", "root", 1);
  interleaved(
      state, name,
      [&] {
        if (!run()) state.SkipWithError("the command failed");
      },
      "percent_us",
      [&] {
        if (!run_console({"--percent"})) state.SkipWithError("--percent failed");
      });
}

void BM_ConsoleStatusJsonVsPercent(benchmark::State &state) {
  console_vs_percent(state, "status_json_us", [] { return run_console({"--status", "--json"}); });
}

void BM_ConsoleCheckVsPercent(benchmark::State &state) {
  console_vs_percent(state, "check_us", [] { return run_console({"--check"}); });
}

void BM_ConsoleGetAllJsonVsPercent(benchmark::State &state) {
  console_vs_percent(state, "get_all_json_us", [] { return run_console({"--get", "all", "--json"}); });
}

// A --set that writes each time: the value goes to and fro.
void BM_ConsoleSetVsPercent(benchmark::State &state) {
  bool high = false;
  console_vs_percent(state, "set_us", [&] {
    high = !high;
    return run_console({"--set", high ? "copy_percent=99" : "copy_percent=98"});
  });
}

// What the monitor adds to each check for its metrics, the exchange apart:
// the text made from the decoded state and the file replaced by rename.
void BM_MetricsFileWrite(benchmark::State &state) {
  _kx7info &info = record(TRANSPORT_FILE);
  if (read_buffers(&info, BUFF_CONFIG) != 0 || read_buffers(&info, BUFF_ARRAY) != 0) {
    state.SkipWithError("unit not read");
    return;
  }
  const std::string path = world().home.path() + "/kx7.prom";
  for (auto _ : state) {
    const unit_state unit = decode_unit_state(&info);
    mon::metrics_view view;
    view.unit = &unit;
    if (replace_data_file(path, mon::metrics_text(view), 0644, file_sync::rename_only) != 0)
      state.SkipWithError("metrics file not written");
  }
}

BENCHMARK(BM_ExchangeFileVsBare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExchangeWithAndWithoutLock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExchangeLockAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExchangeSerialVsBare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExchangeSerialPaced)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(1);
BENCHMARK(BM_SerialReplyChecks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerialFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppLogEntrySmallLog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppLogEntryAtLimitFewLongLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppLogTrimmingEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConsoleStatusJsonVsPercent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleCheckVsPercent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleGetAllJsonVsPercent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleSetVsPercent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetricsFileWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiscoveryUnitOnFirstLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscoveryUnitOnThirdLine)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(1);
BENCHMARK(BM_DiscoverySecondStartPastSilentVolumes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscoveryFirstStartPastSilentVolumes)->Unit(benchmark::kMillisecond)->Iterations(6)->Repetitions(1);

}  // namespace
}  // namespace kx7

BENCHMARK_MAIN();
