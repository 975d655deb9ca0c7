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
#include "exit-status.h"
#include "fw-upgrade.h"
#include "kb.h"
#include "link/unit-name.h"
#include "log-cmd.h"
#include "menus.h"
#include "settings-cmd.h"
#include "settings-completion.h"
#include "sync-data.h"
#include "unit-status.h"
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
    {"-t", "SECONDS", nullptr, &_cmd_opts::timeout_text},
    {"--timeout", "SECONDS", nullptr, &_cmd_opts::timeout_text},
    {"-w", "RANGE", nullptr, &_cmd_opts::warning_text},
    {"--warning", "RANGE", nullptr, &_cmd_opts::warning_text},
    {"-c", "RANGE", nullptr, &_cmd_opts::critical_text},
    {"--critical", "RANGE", nullptr, &_cmd_opts::critical_text},
    {"--get", "NAME", nullptr, nullptr, take_get_name, setting_name_values},
    {"--set", "NAME=VALUE", nullptr, nullptr, take_setting, setting_pair_values},
    {"--unit", "PATH", &_cmd_opts::unit, &_cmd_opts::unit_path},
};

// The actions: only one of them per command line.
constexpr int32_t _cmd_opts::*ACTIONS[] = {&_cmd_opts::copy,   &_cmd_opts::stop, &_cmd_opts::pause,
                                           &_cmd_opts::percent, &_cmd_opts::status, &_cmd_opts::log,
                                           &_cmd_opts::check_hex, &_cmd_opts::upgrade, &_cmd_opts::check};

const char *program_name = "kx7-console";

constexpr const char *ONLY_ONE_ACTION =
    "Only one of [--copy] [--stop] [--pause] [--percent] [--status] [--log] [--check-hex] [--upgrade] [--check] "
    "[--get] [--set] can be sent at once.";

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

// The command line asks for --check, wherever it stands: a monitoring
// system reads every answer, a refused command line too, as a check's.
bool check_asked = false;

// A command line that cannot be carried out: the reason on standard error
// (and, when JSON was asked for, as a JSON object on standard output); for
// --check, an UNKNOWN line, since a check's status 2 means CRITICAL.
int usage_error(const _cmd_opts *opts, const std::string &message, bool said = false) {
  if (!said) std::fprintf(stderr, "%s\n", message.c_str());
  if (check_asked) return print_check_unknown(message);
  if (opts->json) std::fputs(status_error_json("usage", message, EXIT_USAGE).c_str(), stdout);
  return EXIT_USAGE;
}

// A failure of the run: its message on standard output, or with JSON asked
// for, a JSON object there and the message on standard error.
int run_failure(const _cmd_opts *opts, const char *error, const std::string &message, int status) {
  if (opts->json) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fputs(status_error_json(error, message, status).c_str(), stdout);
  } else {
    std::printf("%s\n", message.c_str());
  }
  std::fflush(stdout);
  return status;
}

// The options only --check takes.
bool check_options_given(const _cmd_opts *opts) {
  return opts->timeout_text != nullptr || opts->warning_text != nullptr || opts->critical_text != nullptr;
}

// Options that do not go together, a log name that names no log, a value
// of -t, -w or -c that is not one: GO_ON, or the exit status once the
// reason is printed.
int check_combination(_cmd_opts *opts) {
  int actions = 0;
  for (const auto action : ACTIONS) actions += opts->*action != 0;
  actions += (opts->get_name != nullptr) + opts->changes.any();
  if (actions > 1) return usage_error(opts, ONLY_ONE_ACTION);
  if (opts->json && !opts->status && opts->get_name == nullptr)
    return usage_error(opts, "The --json option goes with --status or --get.");
  if (opts->out_path != nullptr && !opts->log) return usage_error(opts, "The --out option goes with --log.");
  if (check_options_given(opts) && !opts->check)
    return usage_error(opts, "The -t, -w and -c options go with --check.");
  if (const std::string problem = check_options_problem(opts); !problem.empty()) return usage_error(opts, problem);
  if (opts->log) {
    opts->log = log_id_from_script_name(opts->log_name);
    if (opts->log == LOG_APPLICATION) {
      char message[300];
      std::snprintf(message, sizeof message, "Unknown log %.99s; the logs are %s.", opts->log_name,
                    script_log_names());
      return usage_error(opts, message);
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
int check_machine(const _cmd_opts *opts) {
  if (!is_root_user()) {
    run_failure(opts, "not_root", "You must be logged in as root to run this application.", EXIT_REFUSED);
    // The menus' user reads it before the terminal closes; a script's
    // JSON is never held up.
    if (!opts->json) std::getchar();
    return EXIT_REFUSED;
  }
  if (!home_is_set())
    return run_failure(opts, "no_home", "The HOME variable is not set. Unable to find the data directory.",
                       EXIT_REFUSED);
  if (checkInstallDirectory() != 0) {
    write_kx7_app_log("Finding Install Directory",
                      "There's an error with your installation. Unable to find config file");
    return run_failure(opts, "no_installation",
                       "There's an error with your installation. Unable to find config file.", EXIT_REFUSED);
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
  for (int i = 1; i < argc; ++i) check_asked = check_asked || std::strcmp(argv[i], "--check") == 0;
  while (const char *next = get_next_argument(argc, argv)) {
    // An argument is cut before it is compared or printed.
    const std::string cut(next, strnlen(next, ARG_COMPARE_MAX));
    const option_row *row = find_option(cut.c_str());
    if (row == nullptr) {
      const std::string message = "Invalid argument " + cut;
      std::fprintf(stderr, "%s\n", message.c_str());
      usage(program_name, stderr);
      return usage_error(opts, message, true);
    }
    if (row->flag != nullptr) opts->*(row->flag) = 1;
    if (opts->help) return GO_ON;
    if (row->value == nullptr) continue;
    const char *value = get_next_argument_whole(argc, argv);
    if (value == nullptr || value[0] == '\0')
      return usage_error(opts, std::string("The ") + row->name + " option needs a value.");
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
  if (opts->check) return check_command(info, opts);
  if (opts->get_name != nullptr) {
    const int status = get_command(info, opts->get_name, opts->json != 0);
    // Its reason went to standard error; standard output stays JSON.
    if (status != 0 && opts->json)
      std::fputs(status_error_json("unit_not_answering", "Unable to read the KX7 unit's configuration.", status)
                     .c_str(),
                 stdout);
    return status;
  }
  if (opts->changes.any()) return set_command(info, opts->changes, verbose);
  std::fputs("\n", stdout);  // -v alone
  return 0;
}

namespace {
// Found, or its failure printed and logged (with the reason when a named
// unit did not answer): 0, or the exit status.
int find_unit(_kx7info *info, const _cmd_opts &opts) {
  set_unit_option(opts.unit_path);
  if (kx7_find_adapter(info) == 0) return 0;
  const char *closing = "Unable to find KX7 unit. Application will close.";
  std::string message = closing;
  if (const std::string &why = unit_search_failure(); !why.empty()) {
    write_kx7_app_log("KX7 Application", why.c_str());
    message = why + "\n" + closing;
  }
  write_kx7_app_log("KX7 Application", closing);
  return run_failure(&opts, "unit_not_found", message, EXIT_FAILED);
}
}  // namespace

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
  if (const int status = check_machine(&opts); status != 0) return status;
  static _kx7info info;  // large; lives for the whole run
  if (const int status = find_unit(&info, opts); status != 0) return status;
  // "--unit PATH" alone names the unit for the menus.
  if (argc > (opts.unit ? 3 : 1)) return execute_commands(&info, &opts);
  resume_running_copy(&info);
  main_menu(&info);
  std::fputs("\n", stdout);
  return 0;
}

}  // namespace kx7::console
