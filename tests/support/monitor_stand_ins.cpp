#include "monitor_stand_ins.h"

#include <ctime>

#include "text.h"

namespace kx7::test {

MonitorStandIns::MonitorStandIns(const TempHome &home)
    : record_(home.path() + "/record"), stand_ins_(home.path() + "/bin") {
  // pkill takes a while, so a caller that does not wait for it would go on
  // before its line is written.
  stand_ins_.add("pkill", "sleep 0.3\necho \"pkill $*\" >> '" + record_ + "'\n");
  stand_ins_.add("kx7mon", "echo start >> '" + record_ + "'\n");
  // No service manager runs the monitor (as "systemctl is-active" says).
  stand_ins_.add("systemctl", "exit 3\n");
}

void MonitorStandIns::service_runs(int status) {
  stand_ins_.add("systemctl", "[ \"$1\" = is-active ] && exit 0\necho \"systemctl $*\" >> '" + record_ +
                                  "'\nexit " + std::to_string(status) + "\n");
}

std::string MonitorStandIns::recorded() const { return read_text_file(record_); }

std::string MonitorStandIns::recorded_after_start() const {
  const struct timespec pause = {0, 10 * 1000 * 1000};
  for (int i = 0; i < 1000 && recorded().find("start") == std::string::npos; ++i) nanosleep(&pause, nullptr);
  return recorded();
}

}  // namespace kx7::test
