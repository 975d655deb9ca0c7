// Tools "2. Firmware Upgrade": choose a HEX file (downloaded, or a path),
// confirm, stop the monitor, and follow the upgrade block by block.
#include "fw-upgrade.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/field-map.h"
#include "firmware/upgrade-session.h"
#include "kb.h"
#include "app/app-log.h"
#include "base/clock.h"
#include "terminal.h"
#include "unit/unit-state.h"

namespace kx7::console {

namespace {

constexpr size_t PATH_SIZE = 10000;  // a path typed or downloaded, with its terminator

constexpr const char *CANCEL_QUESTION = "    Are you sure you want to cancel the firmware upgrade? [y/N]: ";
constexpr const char *NO_FIRMWARE_SHOWN =
    "    The KX7 unit has no valid firmware now. Repeat the firmware upgrade\n"
    "    before you power down the system.\n";

// Ctrl-C (or the end of input) answered the cancel question.
bool cancelled_by_break = false;

bool yes(int answer) { return answer == 'y' || answer == 'Y'; }

void draw_block(const flash_progress &p) {
  show_header();
  fputs(p.phase == flash_phase::programming ? "    Programming...\n" : "    Verifying...\n", stdout);
  fputs("    Press 'Esc' to cancel.\n\n", stdout);
  update_firmware_progress(p.total, p.done);
  fputs(flash_time_line(p).c_str(), stdout);
  fflush(stdout);
}

void show_error(const char *message) {
  clean_kb_buff();  // polling for Esc left the terminal raw
  printf("%s\n", message);
  wait_for_enter();
}

// One line typed in the terminal's line mode, read straight from the
// descriptor (what the keyboard layer reads is never left in a stdio
// buffer); at most size - 1 characters are kept, the rest is dropped.
void read_path_line(char *out, size_t size) {
  fflush(stdout);
  size_t n = 0;
  for (;;) {
    char c = 0;
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') break;
    if (n + 1 < size) out[n++] = c;
  }
  while (n > 0 && out[n - 1] == '\r') --n;
  out[n] = '\0';
}

// "~" and "~/..." as the shell would read them: the prompt's own example
// starts with "~/".
void expand_home(char *path, size_t size) {
  const char *home = std::getenv("HOME");
  if (home == nullptr || path[0] != '~' || (path[1] != '\0' && path[1] != '/')) return;
  const std::string expanded = std::string(home) + (path + 1);
  snprintf(path, size, "%s", expanded.c_str());
}

// The path prompt; false when the user pressed Enter alone.
bool ask_for_path(const _kx7info *info, char *path, size_t size) {
  fputs("    Enter the full path name of the hex file.\n", stdout);
  fputs("    Example: ~/Documents/", stdout);
  switch (decode_unit_state(info).array_type_code) {
    case arr::TYPE_MIRVOX:
      fputs("Mirvox<version number>_U.hex.\n", stdout);
      break;
    case arr::TYPE_KOPVANE:
      fputs("Kopvane<>_U.hex.\n", stdout);
      break;
    default:
      fputs("\n", stdout);
      break;
  }
  fputs("    Press enter alone to abort upgrade\n\n", stdout);
  // The keyboard buffer was emptied when the download offer ended, before
  // it said why: what is typed since is the path.
  read_path_line(path, size);
  if (path[0] == '\0') return false;
  expand_home(path, size);
  return true;
}

bool confirm_upgrade(const char *path) {
  printf("    Are you sure you want to upgrade the firmware\n    from %s? [y/N]: ", path);
  fflush(stdout);
  return yes(get_single_char('n'));
}

}  // namespace

void update_firmware_progress(int total, int done) {
  const double share = total > 0 ? static_cast<double>(done) / total * 100.0 : 0.0;
  printf("    %.0f%% completed\n", share);
}

std::string flash_time_line(const flash_progress &p) {
  const std::string remaining = p.remaining_ms < 0 ? "calculating" : duration_text(p.remaining_ms);
  return "    Time elapsed: " + duration_text(p.elapsed_ms) + "   Time remaining: " + remaining + "\n";
}

std::string file_problem(const char *path) {
  struct stat st {};
  char text[PATH_SIZE + 200];
  if (stat(path, &st) != 0) {
    snprintf(text, sizeof text, "Unable to get information on %s: %s\n", path, strerror(errno));
    return text;
  }
  if (!S_ISREG(st.st_mode)) {
    snprintf(text, sizeof text, "%s is not a regular file\n", path);
    return text;
  }
  return {};
}

bool is_valid_file(const char *path) {
  const std::string problem = file_problem(path);
  if (problem.empty()) return true;
  fputs(problem.c_str(), stdout);
  wait_for_enter();
  return false;
}

bool ask_cancel(flash_phase phase) {
  if (get_escape() != 1) {
    // Looking for Esc left the terminal raw; the erase and its wait run in
    // line mode, where Ctrl-C is the signal the upgrade session answers.
    if (phase == flash_phase::reading) reset_kb_settings();
    return false;
  }
  fputs(CANCEL_QUESTION, stdout);
  fflush(stdout);
  const int answer = get_single_char_or_break('n');
  // Whoever breaks off here wants out: a cancel, never an exit that leaves
  // the upgrade's end unsaid.
  if (answer == KEY_CTRL_C) cancelled_by_break = true;
  return answer == KEY_CTRL_C || yes(answer);
}

bool upgrade_cancelled_by_break() { return cancelled_by_break; }

flash_callbacks console_flash_callbacks(const char *path) {
  flash_callbacks cb;
  const std::string file = path;
  cb.phase_started = [file](flash_phase phase) {
    if (phase == flash_phase::reading) {
      show_header();
      printf("    Processing File: %s\n\n", file.c_str());
    } else if (phase == flash_phase::erasing) {
      show_header();
      fputs("    Erasing Flash Memory. Please Wait...\n", stdout);
    }
    fflush(stdout);
  };
  cb.progress = draw_block;
  cb.cancel_requested = ask_cancel;
  cb.error = show_error;
  return cb;
}

void report_upgrade_result(int result, bool unvalidated, bool show_success) {
  if (result == 0) {
    write_kx7_app_log(FIRMWARE_LOG_SOURCE, "Firmware Update Completed Successfully.\n");
    if (show_success) {
      fputs("    Flash Upgrade Was Successful. You must power down your system\n"
            "    and start up again for the change to take effect.\n",
            stdout);
    }
    fflush(stdout);
    return;
  }
  const char *outcome = result == 1 ? FLASH_CANCELLED : FLASH_NOT_SUCCESSFUL;
  printf("    %s\n", outcome);
  write_kx7_app_log(FIRMWARE_LOG_SOURCE, outcome);
  if (unvalidated) {
    fputs(NO_FIRMWARE_SHOWN, stdout);
    write_kx7_app_log(FIRMWARE_LOG_SOURCE, FLASH_NO_VALID_FIRMWARE);
  }
  fflush(stdout);
}

int run_confirmed_upgrade(_kx7info *info, const char *path, const flash_callbacks &cb, upgrade_view view) {
  const char *indent = view == upgrade_view::screen ? "    " : "";
  cancelled_by_break = false;
  upgrade_session session(info);
  if (!session.active()) {
    printf("%s%s\n", indent, session.refusal().c_str());
    fflush(stdout);
    return UPGRADE_REFUSED;
  }
  const int result = upgrade_firmware(info, path, cb, session.unit_state());
  if (isatty(STDIN_FILENO)) clean_kb_buff();  // polling for Esc left the terminal raw
  if (result == 0 && view == upgrade_view::screen) show_header();
  report_upgrade_result(result, session.unit_state()->unvalidated != 0, view != upgrade_view::script);
  std::string why;
  if (session.finish(&why) != 0) printf("%s%s\n", indent, why.c_str());
  fflush(stdout);
  return result;
}

void fw_upgrade_screen(_kx7info *info) {
  show_header();
  fputs("    Firmware Upgrade\n\n", stdout);
  if (read_buffers(info, BUFF_ARRAY) != 0 || read_buffers(info, BUFF_CONFIG) != 0) {
    fputs("    Unable to access KX7 unit.\n", stdout);
    wait_for_enter();
    return;
  }
  if (decode_unit_state(info).copy_running) {
    fputs("    You must stop background copy operation before performing Firmware Upgrade.\n", stdout);
    wait_for_enter();
    return;
  }
  static char path[PATH_SIZE];
  if (get_fw_hex_file_from_ftp(info, path, sizeof path) != 0 && !ask_for_path(info, path, sizeof path)) return;
  if (!is_valid_file(path) || !confirm_upgrade(path)) return;

  run_confirmed_upgrade(info, path, console_flash_callbacks(path), upgrade_view::screen);
  if (upgrade_cancelled_by_break()) quit_at_prompt(EXIT_UPGRADE_CANCELLED);
  wait_for_enter();
}

}  // namespace kx7::console
