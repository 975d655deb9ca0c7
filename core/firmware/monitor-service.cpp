#include "firmware/monitor-service.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/app-log.h"
#include "base/child.h"
#include "base/detached-start.h"

namespace kx7 {

namespace {

constexpr int POLL_MS = 10;

// Runs systemctl with args, its output put away (a console screen or a
// window is no place for it), for at most limit_ms; its exit status, or -1
// when it could not run, was killed by a signal or outlived the limit.
int run_service_manager(std::initializer_list<const char *> args, int limit_ms) {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(SERVICE_MANAGER));
  for (const char *arg : args) argv.push_back(const_cast<char *>(arg));
  argv.push_back(nullptr);
  std::fflush(nullptr);  // no buffered output written twice by the child
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      dup2(null_fd, STDIN_FILENO);
      dup2(null_fd, STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
    }
    execvp(SERVICE_MANAGER, argv.data());
    _exit(127);
  }
  int status = 0;
  if (wait_child_limited(pid, limit_ms, POLL_MS, &status) != child_wait::ended) return -1;
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int change_service(const char *verb, std::string *why, int limit_ms) {
  const int status = run_service_manager({verb, MONITOR_SERVICE}, limit_ms);
  if (status == 0) return 0;
  const std::string command = std::string(SERVICE_MANAGER) + " " + verb + " " + MONITOR_SERVICE;
  const std::string text = "Unable to " + std::string(verb) + " " + MONITOR_SERVICE + ": " + command +
                           (status < 0 ? " did not end in time." : " ended with status " + std::to_string(status) + ".");
  write_kx7_app_log("kx7mon", text.c_str());
  if (why) *why = text;
  return -1;
}

}  // namespace

bool monitor_service_active(int limit_ms) {
  return run_service_manager({"is-active", "--quiet", MONITOR_SERVICE}, limit_ms) == 0;
}

int stop_monitor_service(std::string *why, int limit_ms) { return change_service("stop", why, limit_ms); }

int start_monitor_service(std::string *why, int limit_ms) { return change_service("start", why, limit_ms); }

void service_start::prepare() {
  paths_ = program_places(SERVICE_MANAGER, {});
  path_list_.clear();
  for (const std::string &path : paths_) path_list_.push_back(path.c_str());
  // The service manager starts the monitor; systemctl need not wait for it.
  args_ = {SERVICE_MANAGER, "start", "--no-block", MONITOR_SERVICE};
  argv_.clear();
  for (std::string &arg : args_) argv_.push_back(arg.data());
  argv_.push_back(nullptr);
  std::snprintf(failed_, sizeof failed_, "Unable to start %s: %s could not be run. Start it with: %s start %s",
                MONITOR_SERVICE, SERVICE_MANAGER, SERVICE_MANAGER, MONITOR_SERVICE);
}

int service_start::start() const {
  return start_detached(path_list_.data(), static_cast<int>(path_list_.size()), argv_.data());
}

}  // namespace kx7
