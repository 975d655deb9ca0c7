// The installation steps both installers run, in order, with their texts:
// the console installer prints them, the graphical one shows the failing
// step's text in a box.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "manifest.h"

namespace kx7::inst {

constexpr const char *NOT_ROOT_TEXT = "You must be logged int as root to install this application.";
constexpr const char *SUCCESS_TEXT = "Mirvox successfully installed.";
constexpr const char *INSTALL_CAPTION = "Mirvox Install";
constexpr size_t MANIFEST_MAX = 1 << 20;

// One installation pass from one CD directory.
struct InstallRun {
  std::string cd;
  // Takes each detail: why a step failed, what was left alone or skipped.
  std::function<void(const std::string &)> report;
  // Every entry of the manifest: earlier installations' and this pass's.
  Manifest manifest;
  bool monitor_stopped = false;  // this pass stopped the monitor of this HOME
  bool service_monitor = false;  // the package's service runs it (said once)
};

int install_binaries(InstallRun &run);
int install_libs(InstallRun &run);
int copy_images(InstallRun &run);
int set_up_mon_startup(InstallRun &run);
int set_up_logs(InstallRun &run);
int set_up_config(InstallRun &run);
int start_mon(InstallRun &run);

struct Step {
  const char *doing;   // said before the step runs
  const char *failed;  // said when it fails
  int (*act)(InstallRun &);
};

extern const std::array<Step, 7> INSTALL_STEPS;

// The effective user is root (whatever USER says).
bool install_allowed();
// Runs the steps in order until one fails, before_each(step) ahead of each.
// Every file is entered in the manifest before it is made, so the manifest
// always names all that is in place. A monitor this pass stopped is started
// again when a step fails, and also when SIGINT, SIGTERM or SIGHUP ends the
// program meanwhile (which then says so on standard error). The failing
// step, or nullptr when every step succeeded.
const Step *run_install_steps(InstallRun &run, const std::function<void(const Step &)> &before_each);

}  // namespace kx7::inst
