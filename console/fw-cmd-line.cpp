// The command-line firmware actions: --check-hex reads and checks a HEX file
// without the unit; --upgrade runs the whole upgrade for scripts, without
// menus, questions or waits (Esc still cancels when run on a terminal).
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "firmware/flash-hex.h"
#include "app/app-log.h"
#include "exit-status.h"
#include "fw-upgrade.h"
#include "unit/unit-state.h"

namespace kx7::console {

namespace {

// Zero is the only status that means the whole action was carried out.
constexpr int EXIT_DONE = 0;
// A cancel by the user ends with the status the firmware screen uses when Ctrl-C answers its
// cancel question.
constexpr int EXIT_CANCELLED = EXIT_UPGRADE_CANCELLED;
constexpr int PROGRESS_STEP = 10;  // percent between two progress reports
constexpr const char *AUDIT_SOURCE = "KX7 console";

// The reading phase gives an empty line because the verbose callback prints its own line for it,
// naming the file.
const char *phase_line(flash_phase phase) {
  switch (phase) {
    case flash_phase::erasing:
      return "    Erasing Flash Memory. Please Wait...\n";
    case flash_phase::programming:
      return "    Programming...\n";
    case flash_phase::verifying:
      return "    Verifying...\n";
    case flash_phase::reading:
      break;
  }
  return "";
}

flash_callbacks command_line_callbacks(const char *file, bool verbose) {
  flash_callbacks cb;
  cb.error = [](const char *message) {
    printf("%s\n", message);
    fflush(stdout);
  };
  // Esc is polled only when standard input is a terminal, so a script with piped or closed input
  // is never asked whether to cancel.
  if (isatty(STDIN_FILENO)) cb.cancel_requested = ask_cancel;
  // Without verbose, only errors are printed: no phase lines and no progress lines.
  if (!verbose) return cb;
  const std::string path = file;
  cb.phase_started = [path](flash_phase phase) {
    if (phase == flash_phase::reading)
      printf("    Processing File: %s\n", path.c_str());
    else
      fputs(phase_line(phase), stdout);
    fflush(stdout);
  };
  // The counter is held by a shared pointer so that every copy of the lambda updates the same
  // step.
  auto last_step = std::make_shared<int>(-1);
  cb.progress = [last_step](const flash_progress &p) {
    // A report with done at zero starts a new phase, so the first report of verifying is printed
    // even if programming ended on the same step.
    if (p.done == 0) *last_step = -1;
    // Progress is counted in tenths. The 64-bit product keeps done * 100 from overflowing. For
    // example, 37 done of 120 gives 3700 / 120 = 30, and 30 / 10 is step 3. A line is printed only
    // when the step changes, so about eleven lines come per phase.
    const int step = p.total > 0 ? static_cast<int>(static_cast<int64_t>(p.done) * 100 / p.total) / PROGRESS_STEP : 0;
    if (step == *last_step) return;
    *last_step = step;
    update_firmware_progress(p.total, p.done);
    fputs(flash_time_line(p).c_str(), stdout);
    fflush(stdout);
  };
  return cb;
}

// The upgrade's exit status; started says whether it reached the unit's
// firmware (an upgrade session began).
int run_upgrade_command(_kx7info *info, const char *file, bool verbose, bool *started) {
  *started = false;
  // The unit is checked before the file, so an unreachable or busy unit is reported even when the
  // path is also wrong.
  const char *refusal = nullptr;
  if (read_buffers(info, BUFF_ARRAY) != 0 || read_buffers(info, BUFF_CONFIG) != 0)
    refusal = "Unable to access KX7 unit.\n";
  else if (decode_unit_state(info).copy_running)
    refusal = "You must stop background copy operation before performing Firmware Upgrade.\n";
  if (refusal != nullptr) {
    fputs(refusal, stdout);
    return EXIT_FAILED;
  }
  const std::string problem = file_problem(file);
  if (!problem.empty()) {
    fputs(problem.c_str(), stdout);
    return EXIT_FAILED;
  }
  const upgrade_view view = verbose ? upgrade_view::script_verbose : upgrade_view::script;
  const int result = run_confirmed_upgrade(info, file, command_line_callbacks(file, verbose), view);
  // A refused session never reached the firmware, so started stays false.
  if (result == UPGRADE_REFUSED) return EXIT_FAILED;
  *started = true;
  if (result == 0) return EXIT_DONE;
  // A result of 1 means the user cancelled; any other nonzero result counts as a failure.
  return result == 1 ? EXIT_CANCELLED : EXIT_FAILED;
}

}  // namespace

int check_hex_command(const char *file) {
  // FlashData is left uninitialized here, and read_set_flash_data fills it.
  const auto flash = std::make_unique_for_overwrite<FlashData>();
  hex_error error;
  if (read_set_flash_data(file, flash.get(), &error) != 0) {
    printf("%s\n", error.text.c_str());
    return EXIT_FAILED;
  }
  printf("Base address: 0x%08X\n", static_cast<unsigned>(flash->base));
  printf("Data length: %d bytes\n", static_cast<int>(flash->length));
  printf("Blocks: %d\n", flash_block_count(padded_flash_length(flash->length)));
  return EXIT_DONE;
}

int upgrade_command(_kx7info *info, const char *file, bool verbose) {
  bool started = false;
  const int status = run_upgrade_command(info, file, verbose, &started);
  // One entry for the whole action, as the menus leave one for theirs.
  const char *outcome = status == EXIT_DONE        ? "done"
                        : status == EXIT_CANCELLED ? "cancelled by the user"
                        : started                  ? "failed"
                                                   : "not started";
  // An entry reads, for example, "--upgrade fw.hex: done (exit status 0)".
  const std::string entry = std::string("--upgrade ") + file + ": " + outcome + " (exit status " +
                            std::to_string(status) + ")";
  write_kx7_app_log(AUDIT_SOURCE, entry.c_str());
  return status;
}

}  // namespace kx7::console
