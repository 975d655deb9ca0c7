// The monitor as a service of the service manager. Where systemd runs the
// monitor (the package's kx7mon.service), a firmware upgrade stops and
// starts the service through systemctl rather than killing the monitor and
// starting one of its own, so the monitor stays under the service.
// systemctl is found through PATH; where it is missing or no service
// manager runs, the service counts as not running.
#pragma once

#include <string>
#include <vector>

namespace kx7 {

constexpr const char *MONITOR_SERVICE = "kx7mon.service";
constexpr const char *SERVICE_MANAGER = "systemctl";
constexpr int SERVICE_ASK_MS = 5000;      // is-active answers at once
constexpr int SERVICE_CHANGE_MS = 30000;  // stop or start: the monitor ends on SIGTERM

// True when the service manager says the monitor's service is active.
bool monitor_service_active(int limit_ms = SERVICE_ASK_MS);
// systemctl stop or start of the service, waited for; 0, or -1 with why
// (as shown) in *why when given; logged.
int stop_monitor_service(std::string *why = nullptr, int limit_ms = SERVICE_CHANGE_MS);
int start_monitor_service(std::string *why = nullptr, int limit_ms = SERVICE_CHANGE_MS);

// A start of the service made of async-signal-safe calls, for a program
// that ends while the monitor is stopped: prepare() beforehand, then
// start() from anywhere (a signal handler too); start() does not wait.
class service_start {
 public:
  void prepare();
  // 0 once systemctl runs, else the errno of the start.
  int start() const;
  const char *failed_text() const { return failed_; }

 private:
  std::vector<std::string> paths_;
  std::vector<const char *> path_list_;
  std::vector<std::string> args_;
  std::vector<char *> argv_;
  char failed_[200] = {};
};

}  // namespace kx7
