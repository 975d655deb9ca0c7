// uninstall: takes an installation away again. Installed as
// $HOME/.orvanekx7/uninstall; removes what the manifest lists, the links to
// this installation's launcher and the monitor's crontab line, and keeps
// the user's data (logs, e-mail options, config) unless told --purge.
#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crontab-lines.h"
#include "install-files.h"
#include "install-steps.h"
#include "layout.h"
#include "links.h"
#include "manifest.h"
#include "monitor-control.h"
#include "places.h"
#include "program-info.h"
#include "root-crontab.h"

namespace {

// Also the status when the caller is not allowed or HOME is unusable.
constexpr int EXIT_INCOMPLETE = 1;
constexpr int EXIT_USAGE = 2;
// The most directories nftw keeps open at once.
constexpr int OPEN_FDS = 16;

constexpr const char *HELP =
    "Usage: uninstall [--purge]\n"
    "Remove the KX7 installation of this HOME, as root: stop its monitor (the\n"
    "kx7mon that holds $HOME/.orvanekx7/kx7mon.lock; one that kx7mon.service\n"
    "runs is left to the service), remove the program names in /usr/local/bin\n"
    "(KX7_LINK_DIR) that point to this installation's launcher, the \"@reboot\"\n"
    "lines of root's crontab that start .../kx7mon (every other line stays), and\n"
    "the programs, libraries and images the installation recorded in\n"
    "$HOME/.orvanekx7/manifest (only names an installation makes: bin/PROGRAM,\n"
    "uninstall, images/*.gif*, usr/local/lib/lib*.so*).\n"
    "\n"
    "The logs, the e-mail options and the config file stay in\n"
    "$HOME/.orvanekx7 unless --purge is given, which removes that directory\n"
    "whole.\n"
    "\n"
    "Exit status: 0 removed, 1 something could not be removed (said why),\n"
    "2 usage error.\n";

class Uninstall {
 public:
  bool complete() const { return complete_; }

  // Failures are recorded, and the steps that follow still run.
  void stop_monitor() {
    kx7::inst::MonitorStop stop;
    std::string why;
    if (!kx7::inst::stop_monitor(&stop, &why)) problem("the monitor could not be stopped: " + why);
    // The note is printed even when the stop succeeded, for example when the service's monitor was
    // left running.
    if (!stop.note.empty()) std::fprintf(stderr, "uninstall: %s\n", stop.note.c_str());
    // The lock goes with the installation, unless a monitor still holds it.
    if (!kx7::inst::monitor_running()) remove_file(kx7::inst::monitor_lock_path());
  }

  void remove_links() {
    for (const char *name : kx7::inst::PROGRAM_NAMES) {
      std::string why;
      if (!kx7::inst::remove_link_to(kx7::inst::link_path(name), kx7::inst::launcher_path(), &why)) problem(why);
    }
  }

  void remove_cron_line() {
    using namespace kx7::inst;
    std::string table, why;
    const std::string monitor = link_path(MONITOR_PROGRAM);
    // problem returns void, so this both reports and ends the step, and the crontab stays
    // unwritten.
    if (!read_root_crontab(&table, &why)) return problem(why + "; root's crontab was left as it was");
    // With no matching line, root's crontab is not rewritten.
    if (!crontab_has_line(table, monitor)) return;
    if (!write_root_crontab(crontab_without_line(table, monitor), &why)) problem(why);
  }

  void remove_recorded_files() {
    using namespace kx7::inst;
    std::string text, why;
    const std::string path = kx7::data_path(MANIFEST_NAME);
    // With no readable manifest, nothing it would list is removed, and the manifest itself stays.
    if (!read_file(path, &text, MANIFEST_MAX, &why)) return problem(why + "; no program or library was removed");
    std::vector<std::string> refused;
    const Manifest m = parse_manifest(text, &refused);
    for (const std::string &line : refused)
      problem("manifest entry \"" + escape_name(line) + "\" names nothing an installation makes; it was not followed");
    for (const std::string &entry : m.data) remove_file(kx7::data_path(entry.c_str()));
    for (const std::string &entry : m.lib) remove_file(under_lib_root(entry));
    // The two installers in TMP_DIR are removed whether or not the manifest lists them.
    for (const char *name : {GUI_INSTALLER, CONSOLE_INSTALLER}) remove_file(kx7::data_path(TMP_DIR, name));
    // The manifest goes even when some entry could not be removed.
    remove_file(path);
    // rmdir's result is ignored, so a directory that still holds files stays.
    for (const char *dir : {BIN_DIR, IMAGES_DIR, TMP_DIR}) ::rmdir(kx7::data_path(dir).c_str());
  }

  void purge() {
    const std::string dir = kx7::data_dir_path();
    // FTW_DEPTH visits entries before their directory, so remove finds each directory empty.
    // FTW_PHYS removes symbolic links themselves and does not follow them. A directory that is
    // already gone counts as done.
    if (::nftw(dir.c_str(), remove_entry, OPEN_FDS, FTW_DEPTH | FTW_PHYS) != 0 && errno != ENOENT)
      problem(kx7::inst::system_error("remove " + dir));
  }

 private:
  // Reports the problem and marks the run incomplete; the caller goes on.
  void problem(const std::string &why) {
    std::fprintf(stderr, "uninstall: %s\n", why.c_str());
    complete_ = false;
  }

  void remove_file(const std::string &path) {
    // A file that is already missing is not a problem.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) problem(kx7::inst::system_error("unlink " + path));
  }

  static int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); }

  bool complete_ = true;
};

}  // namespace

int main(int argc, char **argv) {
  using namespace kx7::inst;
  constexpr kx7::option_spec OPTIONS[] = {{"--purge"}};
  answer_help_or_version(argc, argv, UNINSTALL_NAME, HELP, {.options = OPTIONS});
  // Only the exact word --purge sets it; any other single argument is a usage error.
  const bool purge = argc == 2 && std::strcmp(argv[1], OPTIONS[0].name) == 0;
  if (argc > 2 || (argc == 2 && !purge)) {
    std::fputs(HELP, stderr);
    return EXIT_USAGE;
  }
  if (!install_allowed()) {
    std::printf("You must be logged in as root to uninstall this application.\n");
    return EXIT_INCOMPLETE;
  }
  const std::string home_problem = kx7::inst::home_problem();
  if (!home_problem.empty()) {
    std::fprintf(stderr, "uninstall: %s\n", home_problem.c_str());
    return EXIT_INCOMPLETE;
  }
  // Every step runs even after an earlier one had problems, and complete() then decides the
  // message and the exit status.
  Uninstall u;
  u.stop_monitor();
  u.remove_links();
  u.remove_cron_line();
  u.remove_recorded_files();
  if (purge)
    u.purge();
  else
    std::printf("The logs, e-mail options and config were kept in %s.\n", kx7::data_dir_path().c_str());
  // The message is passed as printf's format; it holds no '%'.
  std::printf(u.complete() ? "KX7 was uninstalled.\n" : "KX7 was not uninstalled completely.\n");
  return u.complete() ? 0 : EXIT_INCOMPLETE;
}
