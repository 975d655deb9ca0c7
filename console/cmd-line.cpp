// Console start-up checks and the command-line mode used by scripts.
#include "cmd-line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app-config.h"
#include "copy-state.h"
#include "custom-strings.h"
#include "field-map.h"
#include "kb.h"
#include "kx7-logs.h"
#include "menus.h"
#include "paths.h"
#include "sync-data.h"

namespace kx7 {

namespace {
constexpr int ARG_BUFF = 101;
constexpr int ARG_COMPARE_MAX = 99;
constexpr int EXIT_NOT_FOUND = 255;  // -1 as an exit status

const char *base_name(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

int status_of(int result) { return result == -1 ? EXIT_NOT_FOUND : 0; }

constexpr const char *UNREADABLE = "Unable to access KX7 unit.\n";

// Image copy type, or -1 when the configuration cannot be read.
int image_copy_type(_kx7info *info) {
  if (read_buffers(info, BUFF_CONFIG) != 0) return -1;
  return info->config_buff[cfg::COPY_TYPE];
}

void resume_running_copy(_kx7info *info) {
  if (read_buffers(info, BUFF_ARRAY) == 0 &&
      info->array_buff[arr::ARRAY_STATUS] == astat::REBUILD_IN_PROGRESS) {
    set_backup_start_time();
    update_backup(info);
  }
}
}  // namespace

int checkInstallDirectory() { return check_install_directory(); }

const char *get_next_argument(int argc, char **argv) {
  static int index = 1;
  static char arg[ARG_BUFF];
  if (index >= argc) return nullptr;
  std::snprintf(arg, sizeof arg, "%s", argv[index++]);
  return arg;
}

void usage(const char *name) {
  std::printf("Usage: %s [-v] [-h] [--help] [--copy] [--stop] [--pause] [--percent]\n\n", name);
  std::fputs("    The possible options are:\n", stdout);
  std::fputs("    -v\t\t Verbose. Combined with another option, causes progress and/or\n", stdout);
  std::fputs("\t\t other messages to be displayed.\n", stdout);
  std::fputs("    -h, --help   Display this help menu\n", stdout);
  std::fputs("    --copy\t Copy drives fro active for reads to non active.\n", stdout);
  std::fputs("\t\t If a copy is in progress, this option is ignored.\n", stdout);
  std::fputs("    --stop\t Stop a background copy.\n", stdout);
  std::fputs("    --pause\t Pause a background copy. Sending the --copy option at a\n", stdout);
  std::fputs("\t\t later time resumes the copy from where it was paused.\n", stdout);
  std::fputs("    --percent\t Returns cureent copy percent. If -v is given, the value will\n", stdout);
  std::fputs("\t\t be printed to the screen.\n", stdout);
  std::exit(0);
}

void parse_cmd_line(int argc, char **argv, _cmd_opts *opts) {
  const char *name = base_name(argv[0]);
  while (const char *next = get_next_argument(argc, argv)) {
    // An argument is cut before it is compared or printed.
    const std::string cut(next, strnlen(next, ARG_COMPARE_MAX));
    const char *arg = cut.c_str();
    if (!std::strcmp(arg, "-h") || !std::strcmp(arg, "--help"))
      usage(name);
    else if (!std::strcmp(arg, "-v"))
      opts->verbose = 1;
    else if (!std::strcmp(arg, "--copy"))
      opts->copy = 1;
    else if (!std::strcmp(arg, "--stop"))
      opts->stop = 1;
    else if (!std::strcmp(arg, "--pause"))
      opts->pause = 1;
    else if (!std::strcmp(arg, "--percent"))
      opts->percent = 1;
    else {
      std::printf("Invalid argument %s\n", arg);
      usage(name);
    }
  }
}

int execute_commands(_kx7info *info, const _cmd_opts *opts) {
  if (opts->copy + opts->stop + opts->pause + opts->percent > 1) {
    if (opts->verbose) std::fputs("Only one of [--copy] [--stop] [--pause] [--percent] can be sent at once.\n", stdout);
    std::exit(EXIT_NOT_FOUND);
  }
  if (opts->copy) {
    if (opts->verbose) {
      sync_data(info);
      return 0;
    }
    if (command_sent(rebuild_compare(info, RBLD_START))) std::exit(0);
    std::fputs("Error sending command.\n", stdout);
    return 0;
  }
  if (opts->stop) std::exit(status_of(rebuild_compare(info, RBLD_STOP)));
  if (opts->pause) {
    const int type = image_copy_type(info);
    // Unread, the copy may well be running: not pausing it is a failure.
    if (type < 0) {
      if (opts->verbose) std::fputs(UNREADABLE, stdout);
      std::exit(EXIT_NOT_FOUND);
    }
    if (type == cfg::COPY_FULL) std::exit(status_of(rebuild_compare(info, RBLD_PAUSE)));
    return 0;
  }
  if (opts->percent) {
    bool answered = false;
    const int percent = read_copy_percent(info, &answered);
    // Unread, the status stays 0 for scripts, but no number is shown for it.
    if (opts->verbose) {
      if (answered)
        std::printf("Current copy percent is %d\n", percent);
      else
        std::fputs(UNREADABLE, stdout);
    }
    std::exit(percent);
  }
  return 0;
}

int run_cmd_line_mode(_kx7info *info, int argc, char **argv) {
  _cmd_opts opts{};
  parse_cmd_line(argc, argv, &opts);
  return execute_commands(info, &opts);
}

int console_main(int argc, char **argv) {
  install_terminal_guard();
  if (!is_root_user()) {
    std::fputs("You must be logged in as root to run this application.\n", stdout);
    std::fflush(stdout);
    std::getchar();
    return 1;
  }
  if (!home_is_set()) {
    std::fputs("The HOME variable is not set. Unable to find the data directory.\n", stdout);
    return 1;
  }
  if (checkInstallDirectory() != 0) {
    std::fputs("There's an error with your installation. Unable to find config file.\n", stdout);
    write_kx7_app_log("Finding Install Directory",
                      "There's an error with your installation. Unable to find config file");
    return 1;
  }
  static _kx7info info;  // large; lives for the whole run
  if (kx7_find_adapter(&info) == -1) {
    std::fputs("Unable to find KX7 unit. Application will close.\n", stdout);
    write_kx7_app_log("KX7 Application", "Unable to find KX7 unit. Application will close.");
    return EXIT_NOT_FOUND;
  }
  if (argc > 1) {
    run_cmd_line_mode(&info, argc, argv);
  } else {
    resume_running_copy(&info);
    main_menu(&info);
  }
  std::fputs("\n", stdout);
  return 0;
}

}  // namespace kx7
