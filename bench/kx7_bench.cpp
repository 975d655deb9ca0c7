// Costs of talking to the unit (kx7sim): one exchange over each transport,
// the bare system calls an exchange is made of, discovery, and the console's
// --percent as a whole process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "home.h"
#include "kx7-internal.h"
#include "kx7-logs.h"
#include "kx7.h"
#include "record.h"
#include "sim_process.h"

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

_kx7info &record(int transport) {
  static _kx7info info;
  test::init_record(info, world().sim, transport);
  return info;
}

void BM_ExchangeFile(benchmark::State &state) {
  _kx7info &info = record(TRANSPORT_FILE);
  for (auto _ : state)
    if (read_buffers(&info, BUFF_CONFIG) != 0) state.SkipWithError("exchange failed");
}

void BM_ExchangeSerial(benchmark::State &state) {
  _kx7info &info = record(TRANSPORT_SERIAL);
  for (auto _ : state)
    if (read_buffers(&info, BUFF_CONFIG) != 0) state.SkipWithError("exchange failed");
}

unsigned char *config_read_buffer() {
  static unsigned char buf[CMD_BUFF_ALLOC];
  init_kx7_buffer(buf);
  buf[hdr::CMD] = CMD_READ_BUFFER;
  set_kx7buff_chksum(buf);
  return buf;
}

// The prescribed system calls of one command-file exchange, with nothing else.
void BM_BareFileSyscalls(benchmark::State &state) {
  const std::string name = world().sim.volume() + "/kx7cmd";
  void *aligned = std::aligned_alloc(4096, 4096);
  for (auto _ : state) {
    unsigned char *buf = config_read_buffer();
    int fd = open(name.c_str(), O_RDWR | O_CREAT, 0600);
    benchmark::DoNotOptimize(write(fd, buf, 1024));
    sync();
    fsync(fd);
    fdatasync(fd);
    close(fd);
    fd = open(name.c_str(), O_RDWR | O_CREAT | O_DIRECT, 0600);
    std::memcpy(aligned, buf, 1024);
    benchmark::DoNotOptimize(write(fd, aligned, 1024));
    close(fd);
    fd = open(name.c_str(), O_RDWR);
    benchmark::DoNotOptimize(read(fd, buf, 1024));
    close(fd);
    unlink(name.c_str());
  }
  std::free(aligned);
}

// The simulator's own answer time over the serial port: a frame written and
// its reply read, blocking, with no host logic around it.
void BM_BareSerialRoundTrip(benchmark::State &state) {
  const std::string port = world().sim.serial_device();
  int fd = open(port.c_str(), O_RDWR | O_NOCTTY);
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  unsigned char frame[16 + 256] = {'r', 'e', 'm', 'o', 't', 'e', 0, 0, 1, 0, 3, 0, 0, 0, 0, 0x0D};
  unsigned char reply[768];
  for (auto _ : state) {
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
    if (got != sizeof reply) state.SkipWithError("short reply");
  }
  close(fd);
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

void find_with_mounts(benchmark::State &state, const std::string &table) {
  const std::string file = world().home.path() + "/bench-mounts";
  std::ofstream(file) << table;
  setenv("KX7_MOUNTS", file.c_str(), 1);
  static _kx7info info;
  for (auto _ : state)
    if (kx7_find_adapter(&info) != 0) state.SkipWithError("unit not found");
  setenv("KX7_MOUNTS", world().sim.mounts_file().c_str(), 1);
}

void BM_DiscoveryUnitOnFirstLine(benchmark::State &state) {
  find_with_mounts(state, "/dev/kx7sim " + world().sim.volume() + " fuse rw 0 0\n");
}

// Each silent volume costs the full retry loop before the next line is tried.
void BM_DiscoveryUnitOnThirdLine(benchmark::State &state) {
  find_with_mounts(state, "/dev/sda1 " + world().silent1 + " ext4 rw 0 0\n/dev/sda2 " + world().silent2 +
                              " ext4 rw 0 0\n/dev/kx7sim " + world().sim.volume() + " fuse rw 0 0\n");
}

void BM_ConsolePercentProcess(benchmark::State &state) {
  world();
  setenv("USER", "root", 1);
  char arg0[] = KX7_CONSOLE_PATH;
  char arg1[] = "--percent";
  char *argv[] = {arg0, arg1, nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, arg0, nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("spawn failed");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
}

BENCHMARK(BM_ExchangeFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFileSyscalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExchangeSerial)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSerialRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerialReplyChecks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerialFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppLogEntrySmallLog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppLogEntryAtLimitFewLongLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppLogTrimmingEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConsolePercentProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscoveryUnitOnFirstLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscoveryUnitOnThirdLine)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(1);

}  // namespace
}  // namespace kx7

BENCHMARK_MAIN();
