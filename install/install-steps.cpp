/*
 * Runs the seven install steps in order on one InstallRun, stopping at the first that fails and
 * reporting each problem through run.report. Each path enters the manifest, which is rewritten
 * whole every time, before its file is made, so an uninstaller can find everything even after a
 * failed or interrupted run. The monitor is stopped before the programs are copied;
 * run.monitor_stopped and the signal-visible copy in interruption track that, so that both the end
 * of run_install_steps and the fatal-signal handler start it again. InterruptionHook prepares the
 * handler's data and installs it for the length of a run.
 */
#include "install-steps.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/detached-start.h"
#include "base/fatal-signals.h"
#include "crontab-lines.h"
#include "install-files.h"
#include "layout.h"
#include "lib-archive.h"
#include "links.h"
#include "monitor-control.h"
#include "places.h"
#include "root-crontab.h"

namespace kx7::inst {

namespace {

constexpr int OK = 0;
constexpr int FAILED = -1;
// Room for the manifest note, formatted into a fixed array so that the handler can read it without
// allocating; snprintf cuts off a longer path.
constexpr size_t NOTE_SIZE = 5000;

int result(bool ok) { return ok ? OK : FAILED; }

// Reports why; false, for the failing branch.
bool refuse(InstallRun &run, const std::string &why) {
  if (run.report) run.report(why);
  return false;
}

// -- An end by a signal ------------------------------------------------------
// What the signal handler needs, made beforehand: it may make
// async-signal-safe calls only.
struct Interruption {
  std::vector<std::string> monitor_places;
  // C-string pointers into monitor_places; they stay valid only while monitor_places is left
  // unchanged.
  std::vector<const char *> monitor_list;
  char manifest_note[NOTE_SIZE] = {};
  // volatile sig_atomic_t, so the handler sees the latest value stored by the main flow.
  volatile sig_atomic_t monitor_stopped = 0;
};
Interruption interruption;

void say(const char *text) {
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text));
}

void on_interruption(int sig) {
  say("\nThe installation was interrupted by ");
  say(fatal_signal_name(sig));
  say(interruption.manifest_note);
  if (!interruption.monitor_stopped) return;
  // Cleared before the start, so a second signal arriving during it returns early instead of
  // starting another monitor.
  interruption.monitor_stopped = 0;
  // start_detached takes a char *argv[], so the name sits in a writable array rather than a string
  // literal.
  char arg0[] = "kx7mon";
  char *argv[] = {arg0, nullptr};
  if (start_detached(interruption.monitor_list.data(), static_cast<int>(interruption.monitor_list.size()), argv) == 0)
    say("The monitor it had stopped was started again.\n");
  else
    say("The monitor it had stopped could not be started again: start kx7mon by hand.\n");
}

// Ends with the run: from then on a signal has its own action again.
class InterruptionHook {
 public:
  InterruptionHook() {
    interruption.monitor_places = program_places(MONITOR_PROGRAM, {link_dir()});
    interruption.monitor_list.clear();
    for (const std::string &place : interruption.monitor_places) interruption.monitor_list.push_back(place.c_str());
    // Formatted now, outside any handler; without HOME, data_path gives "" and the note names an
    // empty path.
    std::snprintf(interruption.manifest_note, sizeof interruption.manifest_note,
                  "; what was put in place is listed in %s.\n", data_path(MANIFEST_NAME).c_str());
    interruption.monitor_stopped = 0;
  }
  // Cleared first, and hook_ is destroyed only after this body, so a signal in between starts no
  // monitor.
  ~InterruptionHook() { interruption.monitor_stopped = 0; }

 private:
  fatal_signal_hook hook_{on_interruption};
};

void set_monitor_stopped(InstallRun &run, bool stopped) {
  run.monitor_stopped = stopped;
  // Kept equal: run's copy serves the end of run_install_steps, interruption's copy serves the
  // handler.
  interruption.monitor_stopped = stopped ? 1 : 0;
}

// -- The manifest --------------------------------------------------------------

void read_manifest(InstallRun &run) {
  std::string text, why;
  std::vector<std::string> refused;
  // A manifest that cannot be read leaves run.manifest as it was.
  if (read_file(data_path(MANIFEST_NAME), &text, MANIFEST_MAX, &why)) run.manifest = parse_manifest(text, &refused);
}

// Enters path in the manifest (data or lib list) before the file is made.
bool record(InstallRun &run, std::vector<std::string> &list, const std::string &path) {
  // A path already listed is not written again, so rerunning the install does not grow the
  // manifest.
  if (std::find(list.begin(), list.end(), path) != list.end()) return true;
  list.push_back(path);
  std::string why;
  // replace_file swaps the whole manifest in by rename, so the old one stays if writing fails; the
  // step then ends before its file is made.
  return replace_file(data_path(MANIFEST_NAME), manifest_text(run.manifest), DATA_FILE_MODE, &why) ||
         refuse(run, why + "; nothing more was installed, so that the uninstaller knows every file");
}

// -- The steps -------------------------------------------------------------------

// The data directory and one directory in it, 0755.
bool make_data_dir(InstallRun &run, const char *sub) {
  std::string why = home_problem();
  if (!why.empty()) return refuse(run, why);
  return (make_dir(data_dir_path(), &why) && make_dir(data_path(sub), &why)) || refuse(run, why);
}

bool copy_program(InstallRun &run, const std::string &name, const std::string &entry) {
  std::string why;
  return record(run, run.manifest.data, entry) &&
         (copy_cd_file(cd_path(run.cd, CD_BIN_DIR, name), data_path(entry.c_str()), PROGRAM_MODE, &why) ||
          refuse(run, why));
}

bool links_usable(InstallRun &run) {
  bool usable = true;
  for (const char *name : PROGRAM_NAMES) {
    std::string why;
    // Every name is checked and each problem reported before returning, not only the first.
    if (!link_name_usable(link_path(name), &why)) usable = refuse(run, why);
  }
  return usable;
}

void stop_this_monitor(InstallRun &run) {
  // Marked before the stop: a signal meanwhile starts one rather than none
  // (a second monitor gives way to one that holds the lock).
  set_monitor_stopped(run, true);
  MonitorStop stop;
  std::string why;
  // A failed stop is reported, but the installation goes on.
  if (!stop_monitor(&stop, &why)) refuse(run, "the monitor could not be stopped: " + why);
  if (!stop.note.empty()) refuse(run, stop.note);
  // Set again from the result: when nothing was stopped, neither the handler nor the end of the
  // run starts a monitor.
  set_monitor_stopped(run, stop.stopped);
  run.service_monitor = stop.by_service;
}

bool binaries_installed(InstallRun &run) {
  if (!make_data_dir(run, BIN_DIR)) return false;
  // Before anything is copied: a name we may not take stops the step here.
  if (!links_usable(run)) return false;
  stop_this_monitor(run);
  const std::string bin = std::string(BIN_DIR) + '/';
  for (const char *name : PROGRAM_NAMES)
    if (!copy_program(run, name, bin + name)) return false;
  // The uninstaller's entry has no bin/ prefix, so it sits at the top of the data directory.
  if (!copy_program(run, LAUNCHER_NAME, bin + LAUNCHER_NAME) || !copy_program(run, UNINSTALL_NAME, UNINSTALL_NAME))
    return false;
  std::string why;
  // The links come last, after every program is copied, each pointing to the launcher.
  for (const char *name : PROGRAM_NAMES)
    if (!place_link(link_path(name), launcher_path(), &why)) return refuse(run, why);
  return true;
}

bool libs_installed(InstallRun &run) {
  std::string why;
  // The archive holds no directories: its place is made here, 0755.
  std::string dir = lib_root();
  // Each level is made in turn, from lib_root down to usr/local/lib.
  for (const char *part : {"usr", "local", "lib"}) {
    dir = join_path(dir, part);
    if (!make_dir(dir, &why)) return refuse(run, why);
  }
  LibArchive archive;
  std::vector<LibMember> members;
  if (!archive.open(cd_path(run.cd, CD_LIB_ARCHIVE), &why) || !archive.list(&members, &why)) return refuse(run, why);
  for (const LibMember &member : members) {
    std::string content;
    // Recorded before extraction, so even a library written only in part is listed for the
    // uninstaller.
    if (!record(run, run.manifest.lib, member.path)) return false;
    if (!archive.extract(member, &content, &why) || !write_library(under_lib_root(member.path), content, &why))
      return refuse(run, why);
  }
  return true;
}

// Why an image of the CD is not copied, "" when it is.
std::string image_skipped(const std::string &dir, const std::string &name) {
  if (has_control_character(name)) return "its name holds a control character";
  struct stat st {};
  // lstat, so a link counts as not being a regular file.
  if (::lstat(join_path(dir, name).c_str(), &st) != 0) return std::strerror(errno);
  return S_ISREG(st.st_mode) ? "" : "it is not a regular file";
}

bool images_copied(InstallRun &run) {
  const std::string from = cd_path(run.cd, CD_IMAGES_DIR);
  std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(from.c_str()), ::closedir);
  if (!dir) return refuse(run, system_error("opendir " + from));
  if (!make_data_dir(run, IMAGES_DIR)) return false;
  while (const dirent *entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    // Names without IMAGE_MARK anywhere in them are passed over without a report.
    if (name.find(IMAGE_MARK) == std::string::npos) continue;
    const std::string skipped = image_skipped(from, name);
    // A skipped image is reported, but the copy goes on with the next entry and the step does not
    // fail.
    if (!skipped.empty()) {
      refuse(run, "the image \"" + escape_name(join_path(from, name)) + "\" was skipped: " + skipped);
      continue;
    }
    const std::string entry_path = std::string(IMAGES_DIR) + '/' + name;
    std::string why;
    if (!record(run, run.manifest.data, entry_path)) return false;
    if (!copy_cd_file(join_path(from, name), data_path(entry_path.c_str()), DATA_FILE_MODE, &why))
      return refuse(run, why);
  }
  return true;
}

bool mon_startup_set(InstallRun &run) {
  std::string table, why;
  const std::string monitor = link_path(MONITOR_PROGRAM);
  // A crontab that cannot be read is never written: root's jobs stay.
  if (!read_root_crontab(&table, &why)) return refuse(run, why);
  // When the line is already there, the crontab is not written, so repeated installs leave one
  // line.
  if (crontab_has_line(table, monitor)) return true;
  return write_root_crontab(crontab_with_line(table, monitor), &why) || refuse(run, why);
}

bool config_made(InstallRun &run) {
  std::string why = home_problem();
  if (!why.empty()) return refuse(run, why);
  return write_file_if_missing(data_path(CONFIG_NAME), CONFIG_FIRST_LINE, DATA_FILE_MODE, &why) ||
         refuse(run, why);
}

bool mon_started(InstallRun &run) {
  std::string why, note;
  const bool started = start_monitor(&why, &note);
  // Cleared whatever start_monitor returned, so the end of run_install_steps does not try again.
  set_monitor_stopped(run, false);  // one try only
  // Notes stay unreported when stop_monitor found the monitor run by a service.
  if (!note.empty() && !run.service_monitor) refuse(run, note);
  return started || refuse(run, why);
}

}  // namespace

int install_binaries(InstallRun &run) { return result(binaries_installed(run)); }
int install_libs(InstallRun &run) { return result(libs_installed(run)); }
int copy_images(InstallRun &run) { return result(images_copied(run)); }
int set_up_mon_startup(InstallRun &run) { return result(mon_startup_set(run)); }
int set_up_logs(InstallRun &run) { return result(make_data_dir(run, LOGS_DIR_NAME)); }
int set_up_config(InstallRun &run) { return result(config_made(run)); }
int start_mon(InstallRun &run) { return result(mon_started(run)); }

// Run in this order by run_install_steps; each act returns OK (0) or FAILED (-1) through result.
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
  // Only an effective user ID of 0 may install.
  return ::geteuid() == 0;
}

// Returns the step that failed, or null when all seven succeeded. Because mon_started clears the
// flag, the restart at the end happens only when a step failed between stop_this_monitor and
// start_mon.
const Step *run_install_steps(InstallRun &run, const std::function<void(const Step &)> &before_each) {
  // The hook lives for the whole function, so the handler also covers that final restart of the
  // monitor.
  const InterruptionHook hook;
  read_manifest(run);
  const Step *failed = nullptr;
  for (const Step &step : INSTALL_STEPS) {
    // before_each is optional and is called for the failing step too.
    if (before_each) before_each(step);
    if (step.act(run) != OK) {
      failed = &step;
      break;
    }
  }
  // The monitor this pass stopped runs again, whatever came of the rest.
  if (run.monitor_stopped) mon_started(run);
  return failed;
}

}  // namespace kx7::inst
