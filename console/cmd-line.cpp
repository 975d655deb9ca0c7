// Console start-up checks and the command-line mode used by scripts.
#include "cmd-line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/app-config.h"
#include "app/app-log.h"
#include "app/paths.h"
#include "base/completion-table.h"
#include "base/version.h"
#include "check-cmd.h"
#include "cmd-actions.h"
#include "fw-upgrade.h"
#include "kb.h"
#include "log-cmd.h"
#include "menus.h"
#include "settings-cmd.h"
#include "settings-completion.h"
#include "sync-data.h"
#include "unit/unit-state.h"

namespace kx7::console {

namespace {
constexpr int ARG_BUFF = 101;
constexpr int ARG_COMPARE_MAX = 99;

// One row per option: its name, the name of the value that follows it (a
// file name is taken whole), the flag it sets and where its value goes, or
// what takes the value when it must be checked as it is read; and the
// values the shell may complete, where they are a known set.
struct option_row {
  const char *name;
  const char *value;
  int32_t _cmd_opts::*flag;
  const char *_cmd_opts::*text;
  void (*take)(const char *value, _cmd_opts *opts) = nullptr;
  void (*values)(completion_table &table, const char *option) = nullptr;
};

void take_get_name(const char *value, _cmd_opts *opts) { opts->get_name = expect_get_name(value); }
void take_setting(const char *value, _cmd_opts *opts) { expect_setting_change(value, &opts->changes); }

void log_name_values(completion_table &table, const char *option) {
  for (const char *name : script_log_name_list()) table.word(option, name);
}

constexpr option_row OPTIONS[] = {
    {"-h", nullptr, &_cmd_opts::help, nullptr},
    {"--help", nullptr, &_cmd_opts::help, nullptr},
    {"--version", nullptr, &_cmd_opts::version, nullptr},
    {"-v", nullptr, &_cmd_opts::verbose, nullptr},
    {"--copy", nullptr, &_cmd_opts::copy, nullptr},
    {"--stop", nullptr, &_cmd_opts::stop, nullptr},
    {"--pause", nullptr, &_cmd_opts::pause, nullptr},
    {"--percent", nullptr, &_cmd_opts::percent, nullptr},
    {"--status", nullptr, &_cmd_opts::status, nullptr},
    {"--json", nullptr, &_cmd_opts::json, nullptr},
    {"--log", "NAME", &_cmd_opts::log, &_cmd_opts::log_name, nullptr, log_name_values},
    {"--out", "FILE", nullptr, &_cmd_opts::out_path},
    {"--check-hex", "FILE", &_cmd_opts::check_hex, &_cmd_opts::check_hex_file},
    {"--upgrade", "FILE", &_cmd_opts::upgrade, &_cmd_opts::upgrade_file},
    {"--check", nullptr, &_cmd_opts::check, nullptr},
    {"--get", "NAME", nullptr, nullptr, take_get_name, setting_name_values},
    {"--set", "NAME=VALUE", nullptr, nullptr, take_setting, setting_pair_values},
};

// The actions: only one of them per command line.
constexpr int32_t _cmd_opts::*ACTIONS[] = {&_cmd_opts::copy,   &_cmd_opts::stop, &_cmd_opts::pause,
                                           &_cmd_opts::percent, &_cmd_opts::status, &_cmd_opts::log,
                                           &_cmd_opts::check_hex, &_cmd_opts::upgrade, &_cmd_opts::check};

const char *program_name = "kx7-console";

const char *base_name(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

const option_row *find_option(const char *arg) {
  for (const option_row &row : OPTIONS)
    if (std::strcmp(arg, row.name) == 0) return &row;
  return nullptr;
}

int next_index = 1;

// The next argument whole (a file name is never cut), or nullptr.
const char *get_next_argument_whole(int argc, char **argv) {
  return next_index < argc ? argv[next_index++] : nullptr;
}

// Options that do not go together, a log name that names no log: GO_ON,
// or the exit status once the reason is printed.
int check_combination(_cmd_opts *opts) {
  int actions = 0;
  for (const auto action : ACTIONS) actions += opts->*action != 0;
  actions += (opts->get_name != nullptr) + opts->changes.any();
  if (actions > 1) {
    std::fputs("Only one of [--copy] [--stop] [--pause] [--percent] can be sent at once.\n", stderr);
    return EXIT_FAILED;
  }
  if (opts->json && !opts->status && opts->get_name == nullptr) {
    std::fputs("The --json option goes with --status or --get.\n", stdout);
    return EXIT_FAILED;
  }
  if (opts->out_path != nullptr && !opts->log) {
    std::fputs("The --out option goes with --log.\n", stdout);
    return EXIT_FAILED;
  }
  if (opts->log) {
    opts->log = log_id_from_script_name(opts->log_name);
    if (opts->log == LOG_APPLICATION) {
      std::printf("Unknown log %.99s; the logs are %s.\n", opts->log_name, script_log_names());
      return EXIT_FAILED;
    }
  }
  return GO_ON;
}

void resume_running_copy(_kx7info *info) {
  if (read_buffers(info, BUFF_ARRAY) == 0 && decode_unit_state(info).copy_running) {
    set_backup_start_time();
    update_backup(info);
  }
}

// Root, the data directory and the installation: 0, or the exit status.
int check_machine() {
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
  return 0;
}

}  // namespace

int checkInstallDirectory() { return check_install_directory(); }

const char *get_next_argument(int argc, char **argv) {
  static char arg[ARG_BUFF];
  if (next_index >= argc) return nullptr;
  std::snprintf(arg, sizeof arg, "%s", argv[next_index++]);
  return arg;
}

std::vector<const char *> option_names() {
  std::vector<const char *> names;
  for (const option_row &row : OPTIONS) names.push_back(row.name);
  return names;
}

void print_completion_table(FILE *out) {
  completion_table table(out);
  for (const option_row &row : OPTIONS) {
    table.option({row.name, row.value});
    if (row.values != nullptr) row.values(table, row.name);
  }
}

int parse_cmd_line(int argc, char **argv, _cmd_opts *opts) {
  program_name = base_name(argv[0]);
  while (const char *next = get_next_argument(argc, argv)) {
    // An argument is cut before it is compared or printed.
    const std::string cut(next, strnlen(next, ARG_COMPARE_MAX));
    const option_row *row = find_option(cut.c_str());
    if (row == nullptr) {
      std::fprintf(stderr, "Invalid argument %s\n", cut.c_str());
      usage(program_name, stderr);
      return EXIT_USAGE;
    }
    if (row->flag != nullptr) opts->*(row->flag) = 1;
    if (opts->help) return GO_ON;
    if (row->value == nullptr) continue;
    const char *value = get_next_argument_whole(argc, argv);
    if (value == nullptr || value[0] == '\0') {
      std::printf("The %s option needs a value.\n", row->name);
      return EXIT_FAILED;
    }
    if (row->take != nullptr)
      row->take(value, opts);
    else
      opts->*(row->text) = value;
  }
  return GO_ON;
}

int settle_cmd_line(int argc, char **argv, _cmd_opts *opts) {
  if (const int status = parse_cmd_line(argc, argv, opts); status != GO_ON) return status;
  if (opts->help) {
    usage(program_name, stdout);
    return 0;
  }
  if (opts->version) {
    print_version(program_name);
    return 0;
  }
  if (const int status = check_combination(opts); status != GO_ON) return status;
  // Checking a HEX file needs no unit: nothing is searched or sent.
  if (opts->check_hex) return check_hex_command(opts->check_hex_file);
  return GO_ON;
}

int execute_commands(_kx7info *info, const _cmd_opts *opts) {
  const bool verbose = opts->verbose != 0;
  if (opts->upgrade) return upgrade_command(info, opts->upgrade_file, verbose);
  if (opts->copy) return copy_command(info, verbose);
  if (opts->stop) return stop_command(info);
  if (opts->pause) return pause_command(info, verbose);
  if (opts->log) return write_log_for_script(info, static_cast<log_id>(opts->log), opts->out_path);
  if (opts->status) return status_command(info, opts->json != 0);
  if (opts->percent) return percent_command(info, verbose);
  if (opts->check) return check_command(info);
  if (opts->get_name != nullptr) return get_command(info, opts->get_name, opts->json != 0);
  if (opts->changes.any()) return set_command(info, opts->changes, verbose);
  std::fputs("\n", stdout);  // -v alone
  return 0;
}

int console_main(int argc, char **argv) {
  if (asks_completion_table(argc, argv)) {
    print_completion_table(stdout);
    return 0;
  }
  install_terminal_guard();
  _cmd_opts opts{};
  if (argc > 1) {
    if (const int status = settle_cmd_line(argc, argv, &opts); status != GO_ON) return status;
  }
  // A monitoring system's check never waits at a prompt and answers every
  // refusal in its own line.
  if (opts.check) return check_main(&opts);
  if (const int status = check_machine(); status != 0) return status;
  static _kx7info info;  // large; lives for the whole run
  if (kx7_find_adapter(&info) == -1) {
    std::fputs("Unable to find KX7 unit. Application will close.\n", stdout);
    write_kx7_app_log("KX7 Application", "Unable to find KX7 unit. Application will close.");
    return EXIT_FAILED;
  }
  if (argc > 1) return execute_commands(&info, &opts);
  resume_running_copy(&info);
  main_menu(&info);
  std::fputs("\n", stdout);
  return 0;
}

}  // namespace kx7::console
