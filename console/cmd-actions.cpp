// The command-line actions on the mirror copy: what they send, the status
// they end with and the application-log entry of each.
#include "cmd-actions.h"

#include <cstdio>
#include <string>

#include "app/app-log.h"
#include "exit-status.h"
#include "sync-data.h"
#include "unit-status.h"
#include "unit/copy-flow.h"
#include "unit/copy-state.h"
#include "unit/settings-write.h"

namespace kx7::console {

namespace {

constexpr const char *SOURCE = "KX7 Console";
constexpr const char *UNREADABLE = "Unable to access KX7 unit.\n";

void log_action(const char *option, const std::string &result) {
  const std::string message = std::string("Command line ") + option + ": " + result;
  write_kx7_app_log(SOURCE, message.c_str());
}

// The result of a copy command as the log tells it.
std::string outcome(int result, const char *done, const char *what) {
  if (result == 0) return done;
  std::string text = std::string(what) + " not done: ";
  return text + (result == -1 ? "the unit refused the command" : "the unit did not answer and shows no change");
}

int status_of(int result) { return result == 0 ? 0 : EXIT_FAILED; }

// Image copy type, or -1 when the configuration cannot be read.
int image_copy_type(_kx7info *info) {
  unit_settings held;
  if (read_settings(info, &held) != 0) return -1;
  return held[setting_id::image_copy_type];
}

// With -v, the copy screen: its own "Started Mirror Copy" entry, as from
// the menu, when a copy started; an entry here only when none did.
int copy_with_screen(_kx7info *info) {
  const int result = sync_data(info);
  std::fputs("\n", stdout);
  switch (result) {
    case SYNC_FOLLOWED:
      return 0;
    case SYNC_DECLINED:
      log_action("--copy", "Mirror Copy not started: the user declined to copy less than 100%");
      return 1;
    case SYNC_UNREADABLE:
      log_action("--copy", "Mirror Copy not started: unable to access KX7 unit");
      return EXIT_FAILED;
    default:
      log_action("--copy", "start of Mirror Copy not done: the unit refused it or did not answer and shows no copy");
      return EXIT_FAILED;
  }
}

}  // namespace

int copy_command(_kx7info *info, bool verbose) {
  if (verbose) return copy_with_screen(info);
  const int result = rebuild_compare_seen(info, RBLD_START);
  log_action("--copy", outcome(result, "Mirror Copy started", "start of Mirror Copy"));
  if (result != 0) std::fputs("Error sending command.\n", stdout);
  return status_of(result);
}

int stop_command(_kx7info *info) {
  const int result = rebuild_compare_seen(info, RBLD_STOP);
  log_action("--stop", outcome(result, "Mirror Copy stopped", "stop of Mirror Copy"));
  return status_of(result);
}

int pause_command(_kx7info *info, bool verbose) {
  const int type = image_copy_type(info);
  // Unread, the copy may well be running: not pausing it is a failure.
  if (type < 0) {
    log_action("--pause", "Mirror Copy not paused: the configuration could not be read");
    if (verbose) std::fputs(UNREADABLE, stdout);
    return EXIT_FAILED;
  }
  if (type != IMAGE_COPY_FULL) {
    log_action("--pause", "Mirror Copy not paused: a block copy cannot be paused");
    std::fputs("\n", stdout);
    return 0;
  }
  const int result = rebuild_compare_seen(info, RBLD_PAUSE);
  log_action("--pause", outcome(result, "Mirror Copy paused", "pause of Mirror Copy"));
  return status_of(result);
}

int percent_command(_kx7info *info, bool verbose) {
  bool answered = false;
  const int percent = read_copy_percent(info, &answered);
  if (!answered) {
    if (verbose) std::fputs(UNREADABLE, stdout);
    return EXIT_FAILED;
  }
  if (verbose) std::printf("Current copy percent is %d\n", percent);
  return percent;
}

int status_command(_kx7info *info, bool json) {
  if (!read_unit_status(info)) {
    if (!json) {
      std::fputs(UNREADABLE, stdout);
      return EXIT_FAILED;
    }
    std::fputs(UNREADABLE, stderr);
    std::fputs(status_error_json("unit_not_answering", "Unable to access KX7 unit.", EXIT_FAILED).c_str(), stdout);
    return EXIT_FAILED;
  }
  const std::string text = json ? unit_status_json(info) : unit_status_text(info);
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace kx7::console
