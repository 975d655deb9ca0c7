// The copy screen over many polls of a long copy: CPU per poll and resident
// memory after the last poll against the first. The one-second pause between
// polls is replaced so that 10,000 polls take minutes, not hours.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "home.h"
#include "kx7.h"
#include "record.h"
#include "sim_process.h"
#include "sync-data.h"

namespace {

constexpr long POLLS = 10000;
constexpr long RSS_SLACK_KIB = 64;
constexpr double CPU_MS_PER_POLL = 2.0;

kx7::test::SimProcess *sim;
long polls = 0;
// The first polls print "Calculating" until a second has passed; after a few
// seconds every code path of a poll has run once.
constexpr time_t WARM_SECONDS = 3;
time_t started = 0;
long warm_poll = 0;
long rss_first_kib = 0;
long rss_warm_kib = 0;
long rss_last_kib = 0;
size_t heap_first = 0;
size_t heap_last = 0;

long rss_kib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double cpu_ms(int who) {
  rusage u{};
  getrusage(who, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void count_poll() {
  ++polls;
  if (polls == 1) {
    rss_first_kib = rss_kib();
    heap_first = mallinfo2().uordblks;
  }
  if (warm_poll == 0 && time(nullptr) - started >= WARM_SECONDS) {
    warm_poll = polls;
    rss_warm_kib = rss_kib();
  }
  if (polls == POLLS) {
    rss_last_kib = rss_kib();
    heap_last = mallinfo2().uordblks;
    sim->ctl("copy complete");
  }
}

}  // namespace

int main() {
  kx7::test::SimProcess simulator;
  kx7::test::TempHome home(simulator);
  sim = &simulator;
  simulator.ctl("copy start");
  simulator.ctl("copy set 1000000 976773168");  // frozen: the copy runs until told

  static kx7::_kx7info info;
  kx7::test::init_record(info, simulator, kx7::TRANSPORT_FILE);

  // The screen's output and its key reads go nowhere; the measurement is the
  // work of each poll.
  const int saved_out = dup(STDOUT_FILENO);
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, STDOUT_FILENO);
  dup2(null_fd, STDIN_FILENO);

  kx7::copy_poll_pause = count_poll;
  kx7::set_backup_start_time();
  started = time(nullptr);
  const double self_before = cpu_ms(RUSAGE_SELF), children_before = cpu_ms(RUSAGE_CHILDREN);
  kx7::update_backup(&info);
  const double self_ms = cpu_ms(RUSAGE_SELF) - self_before;
  const double children_ms = cpu_ms(RUSAGE_CHILDREN) - children_before;

  std::fflush(stdout);
  dup2(saved_out, STDOUT_FILENO);
  const double per_poll = self_ms / polls;
  std::printf("  copy screen over %ld polls: %.3f ms CPU per poll (target <= %.1f) %s; "
              "plus %.3f ms per poll in the \"clear\" child\n",
              polls, per_poll, CPU_MS_PER_POLL, per_poll <= CPU_MS_PER_POLL ? "met" : "MISSED",
              children_ms / polls);
  const long growth = rss_last_kib - rss_first_kib;
  std::printf("  copy screen resident memory: %ld KiB after the first poll, %ld KiB after poll %ld "
              "(growth %ld KiB, target <= %ld) %s\n",
              rss_first_kib, rss_last_kib, POLLS, growth, RSS_SLACK_KIB,
              growth <= RSS_SLACK_KIB ? "met" : "MISSED");
  std::printf("    of which after poll %ld: %ld KiB; heap in use %zu bytes at the first poll, %zu at the last "
              "(the rest is code and data paged in once, when the first estimate is printed)\n",
              warm_poll, rss_last_kib - rss_warm_kib, heap_first, heap_last);
  return 0;
}
