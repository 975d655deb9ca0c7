// Stopping the monitor around a firmware upgrade and starting it again in
// every outcome. The start is made of async-signal-safe calls only, so a
// signal that ends the program while the monitor is stopped starts it the
// same way: the places to look for it are worked out beforehand.
#include "firmware/flash-monitor.h"

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/app-log-signal.h"
#include "app/app-log.h"
#include "app/paths.h"
#include "base/child.h"
#include "base/detached-start.h"
#include "base/fatal-signals.h"
#include "firmware/monitor-service.h"

namespace kx7 {

namespace {

constexpr const char *DATA_BIN_DIR = "bin";
constexpr int STOP_POLL_MS = 10;
constexpr size_t TEXT_SIZE = 1000;

// Where the monitor is looked for, in order, and what to say when it
// could not be started; read-only once filled.
struct monitor_places {
  std::vector<std::string> paths;
  std::vector<const char *> path_list;
  char not_found[TEXT_SIZE] = {};  // none of the places holds it
};

void find_places(monitor_places &p) {
  const std::string installed = link_dir();
  const std::string data_bin = data_path(DATA_BIN_DIR);
  p.paths = program_places(MONITOR_PROGRAM, {installed, data_bin});
  p.path_list.clear();
  for (const std::string &path : p.paths) p.path_list.push_back(path.c_str());
  snprintf(p.not_found, sizeof p.not_found,
           "Unable to start %s: it is not on PATH, in %s or in %s. Start it by hand.", MONITOR_PROGRAM,
           installed.c_str(), data_bin.empty() ? "$HOME/.orvanekx7/bin" : data_bin.c_str());
}

// 0 once the monitor runs, else the error of the start. Async-signal-safe.
int start_monitor(const monitor_places &p) {
  char arg0[] = "kx7mon";
  char *argv[] = {arg0, nullptr};
  return start_detached(p.path_list.data(), static_cast<int>(p.path_list.size()), argv);
}

std::string failure_text(const monitor_places &p, int err) {
  if (err == ENOENT) return p.not_found;
  return std::string("Unable to start ") + MONITOR_PROGRAM + ": " + std::strerror(err) + ". Start it by hand.";
}

// The pause in force: what a signal handler or exit() needs. When the
// service manager ran the monitor, the service is started again instead.
volatile sig_atomic_t monitor_stopped = 0;
bool pause_active = false;
bool pause_by_service = false;
bool exit_hook_registered = false;
monitor_places pause_places;
service_start pause_service;
signal_log pause_log;
std::unique_ptr<fatal_signal_hook> pause_hook;

void start_from_handler(int) {
  if (!monitor_stopped) return;
  monitor_stopped = 0;
  const bool by_service = pause_by_service;
  if ((by_service ? pause_service.start() : start_monitor(pause_places)) == 0) return;
  const char *text = by_service ? pause_service.failed_text() : pause_places.not_found;
  const char *const parts[] = {text, nullptr};
  pause_log.write(MONITOR_PROGRAM, parts);
  [[maybe_unused]] const ssize_t shown = write(STDERR_FILENO, text, strnlen(text, TEXT_SIZE));
  [[maybe_unused]] const ssize_t ended = write(STDERR_FILENO, "\n", 1);
}

// Starts the monitor the way it ran before the pause; as kx7_mon_control.
int start_again(std::string *why) {
  return pause_by_service ? start_monitor_service(why) : kx7_mon_control(1, why);
}

void restart_at_exit() {
  if (!monitor_stopped) return;
  monitor_stopped = 0;
  std::string why;
  if (start_again(&why) != 0) fprintf(stderr, "%s\n", why.c_str());
}

}  // namespace

int kx7_mon_control(int start, std::string *why) {
  fflush(nullptr);  // no buffered output written twice by a child
  if (start) {
    monitor_places places;
    find_places(places);
    const int err = start_monitor(places);
    if (err == 0) return 0;
    const std::string text = failure_text(places, err);
    write_kx7_app_log(MONITOR_PROGRAM, text.c_str());
    if (why) *why = text;
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (fork() == 0) execlp("pkill", "pkill", "-9", MONITOR_PROGRAM, static_cast<char *>(nullptr));
    _exit(0);
  }
  if (pid > 0) wait_for_child(pid);
  return 0;
}

int stop_monitor_and_wait(int timeout_ms) {
  fflush(nullptr);  // no buffered output written twice by the child
  const pid_t pid = fork();
  if (pid < 0) {
    write_kx7_app_log(MONITOR_PROGRAM, "Unable to start pkill to stop the monitor.");
    return -1;
  }
  if (pid == 0) {
    execlp("pkill", "pkill", "-9", MONITOR_PROGRAM, static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  switch (wait_child_limited(pid, timeout_ms, STOP_POLL_MS, &status)) {
    case child_wait::ended:
      return 0;
    case child_wait::killed:
      write_kx7_app_log(MONITOR_PROGRAM, "pkill did not end in time; the monitor may still be running.");
      return -1;
    default:
      return -1;
  }
}

monitor_pause::monitor_pause() {
  if (pause_active) return;
  pause_active = true;
  owner_ = true;
  find_places(pause_places);
  pause_log.prepare();
  if (!exit_hook_registered) {
    std::atexit(restart_at_exit);
    exit_hook_registered = true;
  }
  // The service's monitor is stopped through the service manager, and
  // started again through it, so it stays under the service; any other
  // monitor is killed as before.
  pause_by_service = monitor_service_active();
  if (pause_by_service) pause_service.prepare();
  pause_hook = std::make_unique<fatal_signal_hook>(start_from_handler);
  monitor_stopped = 1;
  if (pause_by_service) stop_monitor_service();
  stop_monitor_and_wait();
}

monitor_pause::~monitor_pause() { resume(); }

int monitor_pause::resume(std::string *why) {
  if (!owner_) return 0;
  owner_ = false;
  pause_active = false;
  // The hook stays until the monitor runs: a signal meanwhile starts it
  // too (a second monitor ends at once) rather than not at all.
  const int result = monitor_stopped ? start_again(why) : 0;
  monitor_stopped = 0;
  pause_hook.reset();
  return result;
}

}  // namespace kx7
