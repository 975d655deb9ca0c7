// Console start-up checks and the command-line mode used by scripts.
#include "cmd-line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app-config.h"
#include "unit/copy-state.h"
#include "unit/custom-strings.h"
#include "unit/field-map.h"
#include "fw-upgrade.h"
#include "kb.h"
#include "app/app-log.h"
#include "menus.h"
#include "app/paths.h"
#include "sync-data.h"
#include "log-cmd.h"
#include "unit-status.h"
#include "check-cmd.h"
#include "unit/settings.h"
#include "unit/unit-state.h"

namespace kx7::console {

namespace {
constexpr int ARG_BUFF = 101;
constexpr int ARG_COMPARE_MAX = 99;
constexpr int EXIT_NOT_FOUND = 255;  // -1 as an exit status

const char *base_name(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

int status_of(int result) { return result == -1 ? EXIT_NOT_FOUND : 0; }

// Options followed by a value, which is never itself an option.
bool takes_value(const char *arg) {
  return !std::strcmp(arg, "--check-hex") || !std::strcmp(arg, "--upgrade") || !std::strcmp(arg, "--log") ||
         !std::strcmp(arg, "--out") || !std::strcmp(arg, "--get") || !std::strcmp(arg, "--set");
}
}  // namespace

bool wants_option(int argc, char **argv, const char *option) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg(argv[i], strnlen(argv[i], ARG_COMPARE_MAX));
    if (arg == option) return true;
    if (takes_value(arg.c_str())) ++i;
  }
  return false;
}

namespace {
// The command line asks for --check-hex, which needs no unit.
bool wants_check_hex(int argc, char **argv) { return wants_option(argc, argv, "--check-hex"); }
constexpr const char *UNREADABLE = "Unable to access KX7 unit.\n";

// Image copy type, or -1 when the configuration cannot be read.
int image_copy_type(_kx7info *info) {
  if (read_buffers(info, BUFF_CONFIG) != 0) return -1;
  return setting_value(setting_id::image_copy_type, info->config_buff);
}

void resume_running_copy(_kx7info *info) {
  if (read_buffers(info, BUFF_ARRAY) == 0 && decode_unit_state(info).copy_running) {
    set_backup_start_time();
    update_backup(info);
  }
}
}  // namespace

int checkInstallDirectory() { return check_install_directory(); }

namespace {
int next_index = 1;
}  // namespace

// The next argument whole (a file name is never cut), or nullptr.
const char *get_next_argument_whole(int argc, char **argv) {
  return next_index < argc ? argv[next_index++] : nullptr;
}

const char *get_next_argument(int argc, char **argv) {
  static char arg[ARG_BUFF];
  if (next_index >= argc) return nullptr;
  std::snprintf(arg, sizeof arg, "%s", argv[next_index++]);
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
  std::fputs("    --status\t Print the unit's state: array, mirror, both channels,\n", stdout);
  std::fputs("\t\t firmware levels and copy percent.\n", stdout);
  std::fputs("    --json\t With --status, print the state as one JSON object.\n", stdout);
  std::fputs("    --log NAME\t Read one of the unit's logs and print its hex dump.\n", stdout);
  std::printf("\t\t NAME is one of %s. Status 0 written, %d the log is\n", script_log_names(),
              LOG_EXIT_EMPTY);
  std::printf("\t\t empty, %d written with blocks that could not be read.\n", LOG_EXIT_PARTIAL);
  std::fputs("    --out FILE\t With --log, write the dump into FILE instead.\n", stdout);
  std::fputs("    --check-hex FILE Read and check a firmware HEX file without the unit: print\n", stdout);
  std::fputs("\t\t its base address, data length and block count, or the first\n", stdout);
  std::fputs("\t\t error (status 0, or 255).\n", stdout);
  std::fputs("    --upgrade FILE Upgrade the unit's firmware from a HEX file (status 0 done,\n", stdout);
  std::fputs("\t\t 1 cancelled, 255 failed). With -v, progress is printed.\n", stdout);
  print_fleet_usage();
  std::exit(0);
}

namespace {

const char *expect_value(int argc, char **argv, const char *option) {
  const char *value = get_next_argument_whole(argc, argv);
  if (value == nullptr || value[0] == '\0') {
    std::printf("The %s option needs a value.\n", option);
    std::exit(EXIT_NOT_FOUND);
  }
  return value;
}

int expect_log_name(int argc, char **argv) {
  const char *name = expect_value(argc, argv, "--log");
  const log_id id = log_id_from_script_name(name);
  if (id == LOG_APPLICATION) {
    std::printf("Unknown log %.99s; the logs are %s.\n", name, script_log_names());
    std::exit(EXIT_NOT_FOUND);
  }
  return id;
}

}  // namespace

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
    else if (!std::strcmp(arg, "--status"))
      opts->status = 1;
    else if (!std::strcmp(arg, "--json"))
      opts->json = 1;
    else if (!std::strcmp(arg, "--log"))
      opts->log = expect_log_name(argc, argv);
    else if (!std::strcmp(arg, "--out"))
      opts->out_path = expect_value(argc, argv, "--out");
    else if (!std::strcmp(arg, "--check-hex")) {
      opts->check_hex = 1;
      opts->check_hex_file = expect_value(argc, argv, "--check-hex");
    } else if (!std::strcmp(arg, "--upgrade")) {
      opts->upgrade = 1;
      opts->upgrade_file = expect_value(argc, argv, "--upgrade");
    } else if (!std::strcmp(arg, "--check")) {
      opts->check = 1;
    } else if (!std::strcmp(arg, "--get")) {
      opts->get_name = expect_get_name(expect_value(argc, argv, "--get"));
    } else if (!std::strcmp(arg, "--set")) {
      expect_setting_change(expect_value(argc, argv, "--set"), &opts->changes);
    } else {
      std::printf("Invalid argument %s\n", arg);
      usage(name);
    }
  }
}

int execute_commands(_kx7info *info, const _cmd_opts *opts) {
  if (opts->copy + opts->stop + opts->pause + opts->percent + opts->status + (opts->log != 0) + opts->check_hex +
          opts->upgrade + opts->check + (opts->get_name != nullptr) + opts->changes.any() >
      1) {
    if (opts->verbose) std::fputs("Only one of [--copy] [--stop] [--pause] [--percent] can be sent at once.\n", stdout);
    std::exit(EXIT_NOT_FOUND);
  }
  if (opts->check_hex) std::exit(check_hex_command(opts->check_hex_file));
  if (info == nullptr) std::exit(EXIT_NOT_FOUND);  // no unit was searched for (see console_main)
  if (opts->upgrade) std::exit(upgrade_command(info, opts->upgrade_file, opts->verbose != 0));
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
  if (opts->out_path != nullptr && opts->log == 0) {
    std::fputs("The --out option goes with --log.\n", stdout);
    std::exit(EXIT_NOT_FOUND);
  }
  if (opts->log != 0) std::exit(write_log_for_script(info, static_cast<log_id>(opts->log), opts->out_path));
  if (opts->json && !opts->status && opts->get_name == nullptr) {
    std::fputs("The --json option goes with --status or --get.\n", stdout);
    std::exit(EXIT_NOT_FOUND);
  }
  if (opts->check) std::exit(check_command(info));
  if (opts->get_name != nullptr) std::exit(get_command(info, opts->get_name, opts->json != 0));
  if (opts->changes.any()) std::exit(set_command(info, opts->changes, opts->verbose != 0));
  if (opts->status) {
    if (!read_unit_status(info)) {
      std::fputs(UNREADABLE, stdout);
      std::exit(EXIT_NOT_FOUND);
    }
    const std::string text = opts->json ? unit_status_json(info) : unit_status_text(info);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    std::exit(0);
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
  // A monitoring system's check never waits at a prompt and answers every refusal in its own line.
  if (wants_option(argc, argv, "--check")) return check_main(argc, argv);
  install_terminal_guard();
  // Help alone needs neither root, nor an installation, nor the unit.
  if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) usage(base_name(argv[0]));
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
  // Checking a HEX file needs no unit: nothing is searched or sent.
  if (argc > 1 && wants_check_hex(argc, argv)) return run_cmd_line_mode(nullptr, argc, argv);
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

}  // namespace kx7::console
