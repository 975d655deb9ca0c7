#include "install-steps.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "crontab-lines.h"
#include "file-ops.h"
#include "install-paths.h"
#include "layout.h"
#include "lib-archive.h"
#include "links.h"
#include "monitor-control.h"
#include "root-crontab.h"

namespace kx7::inst {

namespace {

constexpr int OK = 0;
constexpr int FAILED = -1;

int result(bool ok) { return ok ? OK : FAILED; }

// Reports why; false, for the failing branch.
bool refuse(InstallRun &run, const std::string &why) {
  if (run.report) run.report(why);
  return false;
}

// The data directory and one directory in it, 0755.
bool make_data_dir(InstallRun &run, const char *sub) {
  std::string why;
  if (data_dir().empty()) return refuse(run, "HOME is not set: there is no place for the data directory");
  return (make_dir(data_dir(), &why) && make_dir(data_path(sub), &why)) || refuse(run, why);
}

bool copy_program(InstallRun &run, const std::string &name, const std::string &to, const std::string &entry) {
  std::string why;
  if (!copy_file(cd_path(run.cd, CD_BIN_DIR, name), to, PROGRAM_MODE, &why)) return refuse(run, why);
  run.manifest.data.push_back(entry);
  return true;
}

bool links_usable(InstallRun &run) {
  bool usable = true;
  for (const char *name : PROGRAM_NAMES) {
    std::string why;
    if (!link_name_usable(link_path(name), &why)) usable = refuse(run, why);
  }
  return usable;
}

void add_unique(std::vector<std::string> &to, const std::vector<std::string> &from) {
  for (const std::string &entry : from)
    if (std::find(to.begin(), to.end(), entry) == to.end()) to.push_back(entry);
}

// Joins this pass's entries with those of earlier installations, so the
// uninstaller still finds a file a newer CD no longer brings.
void record_manifest(InstallRun &run) {
  if (run.manifest.data.empty() && run.manifest.lib.empty()) return;
  const std::string path = data_path(MANIFEST_NAME);
  std::string text, why;
  Manifest all;
  if (read_file(path, &text, &why)) {
    std::vector<std::string> refused;
    all = parse_manifest(text, &refused);
  }
  add_unique(all.data, run.manifest.data);
  add_unique(all.lib, run.manifest.lib);
  if (!replace_file(path, manifest_text(all), DATA_FILE_MODE, &why)) refuse(run, why);
}

bool is_regular_file(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool binaries_installed(InstallRun &run) {
  if (!make_data_dir(run, BIN_DIR)) return false;
  // Before anything is copied: a name we may not take stops the step here.
  if (!links_usable(run)) return false;
  std::string why;
  if (stop_monitor(&why))
    run.monitor_stopped = true;
  else
    refuse(run, "the monitor could not be stopped: " + why);
  for (const char *name : PROGRAM_NAMES)
    if (!copy_program(run, name, data_path(BIN_DIR, name), join(BIN_DIR, name))) return false;
  if (!copy_program(run, LAUNCHER_NAME, launcher_path(), join(BIN_DIR, LAUNCHER_NAME)) ||
      !copy_program(run, UNINSTALL_NAME, data_path(UNINSTALL_NAME), UNINSTALL_NAME))
    return false;
  for (const char *name : PROGRAM_NAMES)
    if (!place_link(link_path(name), launcher_path(), &why)) return refuse(run, why);
  return true;
}

bool libs_installed(InstallRun &run) {
  std::string why;
  // The archive holds no directories: its place is made here, 0755.
  std::string dir = lib_root();
  for (const char *part : {"usr", "local", "lib"}) {
    dir = join(dir, part);
    if (!make_dir(dir, &why)) return refuse(run, why);
  }
  std::vector<std::string> members;
  if (!unpack_lib_archive(cd_path(run.cd, CD_LIB_ARCHIVE), &members, &why)) return refuse(run, why);
  add_unique(run.manifest.lib, members);
  return true;
}

bool images_copied(InstallRun &run) {
  const std::string from = cd_path(run.cd, CD_IMAGES_DIR);
  std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(from.c_str()), ::closedir);
  if (!dir) return refuse(run, system_error("opendir " + from));
  if (!make_data_dir(run, IMAGES_DIR)) return false;
  while (const dirent *entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.find(IMAGE_MARK) == std::string::npos || !is_regular_file(join(from, name))) continue;
    std::string why;
    if (!copy_file(join(from, name), data_path(IMAGES_DIR, name), DATA_FILE_MODE, &why)) return refuse(run, why);
    run.manifest.data.push_back(join(IMAGES_DIR, name));
  }
  return true;
}

bool mon_startup_set(InstallRun &run) {
  std::string table, why;
  // A crontab that cannot be read is never written: root's jobs stay.
  if (!read_root_crontab(&table, &why)) return refuse(run, why);
  if (crontab_has_line(table, cron_line())) return true;
  return write_root_crontab(crontab_with_line(table, cron_line()), &why) || refuse(run, why);
}

bool config_made(InstallRun &run) {
  std::string why;
  if (data_dir().empty()) return refuse(run, "HOME is not set");
  return write_file_if_missing(data_path(CONFIG_NAME), CONFIG_FIRST_LINE, DATA_FILE_MODE, &why) ||
         refuse(run, why);
}

bool mon_started(InstallRun &run) {
  run.monitor_stopped = false;  // one try only
  std::string why;
  return start_monitor(&why) || refuse(run, why);
}

}  // namespace

int install_binaries(InstallRun &run) { return result(binaries_installed(run)); }
int install_libs(InstallRun &run) { return result(libs_installed(run)); }
int copy_images(InstallRun &run) { return result(images_copied(run)); }
int set_up_mon_startup(InstallRun &run) { return result(mon_startup_set(run)); }
int set_up_logs(InstallRun &run) { return result(make_data_dir(run, LOGS_DIR_NAME)); }
int set_up_config(InstallRun &run) { return result(config_made(run)); }
int start_mon(InstallRun &run) { return result(mon_started(run)); }

const std::array<Step, 7> INSTALL_STEPS = {{
    {"Installing binaries.", "There was an error installing the binaries.", install_binaries},
    {"Installing libraries.", "There was an error installing the libraries.", install_libs},
    {"Copying images.", "There was an error copying the images from the CD.", copy_images},
    {"Setting up background monitor.", "There was an error seting up the monitor.", set_up_mon_startup},
    {"Creating directory for log files.", "There was an error setting up the logs directory.", set_up_logs},
    {"Creating the configuration file.", "There was an error creating the configuration file.", set_up_config},
    {"Starting the background monitor.", "There was an error starting the background monitor.", start_mon},
}};

bool install_allowed() {
  return ::geteuid() == 0;
}

const Step *run_install_steps(InstallRun &run, const std::function<void(const Step &)> &before_each) {
  const Step *failed = nullptr;
  for (const Step &step : INSTALL_STEPS) {
    if (before_each) before_each(step);
    if (step.act(run) != OK) {
      failed = &step;
      break;
    }
  }
  record_manifest(run);
  // The monitor this pass stopped runs again, whatever came of the rest.
  if (run.monitor_stopped) mon_started(run);
  return failed;
}

}  // namespace kx7::inst
