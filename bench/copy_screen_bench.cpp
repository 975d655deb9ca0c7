// The copy screen over many polls of a long copy: CPU per poll, its own and
// its children's, and resident memory from a warm poll to the last.
//
//   kx7_copy_screen_bench                 10,000 polls, the one-second pause
//                                         replaced so they take minutes
//   kx7_copy_screen_bench --real-pace N   N polls at the real one-second pace
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "unit/copy-state.h"
#include "base/clock.h"
#include "home.h"
#include "link/kx7.h"
#include "record.h"
#include "sim_process.h"
#include "sync-data.h"

namespace {

constexpr long FAST_POLLS = 10000;
constexpr long RSS_SLACK_KIB = 64;
constexpr double CPU_MS_PER_POLL = 1.0;

kx7::test::SimProcess *sim;
kx7::_kx7info info;
long polls_wanted = FAST_POLLS;
bool real_pace = false;
long polls = 0;
// The first polls print "Calculating" until a second has passed. The poll
// after the first that printed an estimate is warm: every code path of a
// poll has run once.
long estimate_poll = 0;
long warm_poll = 0;
long rss_first_kib = 0;
long rss_warm_kib = 0;
long rss_last_kib = 0;
size_t heap_warm = 0;
size_t heap_last = 0;
// CPU (own and children) when the last counted poll pauses: the report of
// the copy's end that follows is not a poll.
double self_at_last = 0;
double children_at_last = 0;
// The same at the first poll: the first draws the whole screen and pages in
// code, a cost paid once per screen and reported apart.
double self_at_first = 0;
double children_at_first = 0;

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

// Whether the poll just shown printed a time estimate rather than
// "Calculating" (the same arithmetic the screen used, a moment later, on a
// copy of its baseline).
bool estimate_shown() {
  kx7::copy_baseline base = kx7::console::backup_start_time;
  return !kx7::follow_copy_time_left(&base, kx7::get_sectors_done(&info), kx7::get_sectors_total(&info),
                                     time(nullptr))
              .calculating;
}

// Called where the screen pauses between polls.
void count_poll() {
  ++polls;
  if (polls == 1) {
    rss_first_kib = rss_kib();
    self_at_first = cpu_ms(RUSAGE_SELF);
    children_at_first = cpu_ms(RUSAGE_CHILDREN);
  }
  if (estimate_poll == 0 && estimate_shown()) {
    estimate_poll = polls;
  } else if (estimate_poll != 0 && warm_poll == 0) {
    warm_poll = polls;
    rss_warm_kib = rss_kib();
    heap_warm = mallinfo2().uordblks;
  }
  if (polls == polls_wanted) {
    self_at_last = cpu_ms(RUSAGE_SELF);
    children_at_last = cpu_ms(RUSAGE_CHILDREN);
    rss_last_kib = rss_kib();
    heap_last = mallinfo2().uordblks;
    sim->ctl("copy complete");
  }
  if (real_pace) kx7::sleep_ms(1000);
}

const char *verdict(bool ok) { return ok ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--real-pace") == 0) {
    real_pace = true;
    polls_wanted = std::atol(argv[2]);
  } else if (argc != 1 || polls_wanted < 1) {
    std::fprintf(stderr, "usage: %s [--real-pace POLLS]\n", argv[0]);
    return 2;
  }
  kx7::test::SimProcess simulator;
  kx7::test::TempHome home(simulator);
  sim = &simulator;
  simulator.ctl("copy start");
  simulator.ctl("copy set 1000000 976773168");
  simulator.ctl("copy rate 1000");  // slow enough to run until told, moving so an estimate is shown

  kx7::test::init_record(info, simulator, kx7::TRANSPORT_FILE);

  // The screen's output and its key reads go nowhere; the measurement is the
  // work of each poll.
  const int saved_out = dup(STDOUT_FILENO);
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, STDOUT_FILENO);
  dup2(null_fd, STDIN_FILENO);

  kx7::console::copy_poll_pause = count_poll;
  kx7::console::set_backup_start_time();
  const double self_before = cpu_ms(RUSAGE_SELF), children_before = cpu_ms(RUSAGE_CHILDREN);
  kx7::console::update_backup(&info);
  const double self_ms = self_at_last - self_before;
  const double children_ms = children_at_last - children_before;

  std::fflush(stdout);
  dup2(saved_out, STDOUT_FILENO);
  const double per_poll = (self_ms + children_ms) / polls;
  if (real_pace) {
    const double first_ms = (self_at_first - self_before) + (children_at_first - children_before);
    const double later = polls > 1 ? (self_ms + children_ms - first_ms) / (polls - 1) : per_poll;
    std::printf("  copy screen at the real one-second pace, %ld polls: %.3f ms CPU per poll with its children "
                "(%.3f in children) (target <= %.1f) %s\n",
                polls, per_poll, children_ms / polls, CPU_MS_PER_POLL, verdict(per_poll <= CPU_MS_PER_POLL));
    std::printf("    of which the first poll (whole screen drawn, code paged in) %.3f ms, each later poll %.3f ms\n",
                first_ms, later);
    return 0;
  }
  std::printf("  copy screen over %ld polls: %.3f ms CPU per poll with its children (%.3f in children) "
              "(target <= %.1f) %s\n",
              polls, per_poll, children_ms / polls, CPU_MS_PER_POLL, verdict(per_poll <= CPU_MS_PER_POLL));
  const long growth = rss_last_kib - rss_warm_kib;
  std::printf("  copy screen resident memory: %ld KiB at poll %ld (warm: the poll after the first time "
              "estimate), %ld KiB after poll %ld (growth %ld KiB, target <= %ld) %s\n",
              rss_warm_kib, warm_poll, rss_last_kib, polls_wanted, growth, RSS_SLACK_KIB,
              verdict(warm_poll > 0 && growth <= RSS_SLACK_KIB));
  std::printf("    heap in use %zu bytes at the warm poll, %zu at the last; %ld KiB resident after the first "
              "poll (before the code and data of an estimate were paged in)\n",
              heap_warm, heap_last, rss_first_kib);
  return 0;
}
