// The mirror copy screen: start a copy, follow it once a second with a time
// estimate, stop or pause it on Esc, and report and record how it ended.
#include "sync-data.h"

#include <cstdio>
#include <ctime>

#include "app/app-config.h"
#include "link/field-map.h"
#include "base/clock.h"
#include "unit/measures.h"
#include "kb.h"
#include "app/app-log.h"
#include "terminal.h"
#include "unit/settings.h"
#include "unit/unit-state.h"

namespace kx7::console {

copy_baseline backup_start_time;
int rbld_stopped_by_user = 0;

namespace {
void sleep_one_second() { sleep_ms(1000); }
}  // namespace

void (*copy_poll_pause)() = sleep_one_second;

namespace {

constexpr const char *SRC_START = "KX7 Console";
constexpr const char *SRC_END = "KX7 console";
constexpr const char *SRC_DRIVE_FAILED = "Drive Failed During Rebuild";
constexpr const char *NOT_ANSWERING = "    The KX7 unit is not answering; still trying...\n";
constexpr int LINE_SIZE = 1000;

void log_copy_started(const unit_state &s) {
  char msg[LINE_SIZE];
  snprintf(msg, sizeof msg, "Started Mirror Copy from Ch %d to Ch %d", s.source_channel, s.target_channel);
  write_kx7_app_log(SRC_START, msg);
}

// The caution question for a full copy of less than the whole drive.
// True when the copy may start.
bool confirm_partial_copy(const _kx7info *info) {
  const int percent = partial_full_copy_percent(info->config_buff);
  if (percent == 0) return true;
  printf("Caution! You are about to copy only %d%% of the drive. You should change the copy "
         "percent to 100%% to assure that data will be identical. Are you sure you want to "
         "rebuild the drive?[y/N]: ",
         percent);
  fflush(stdout);
  const int answer = get_single_char('n');
  if (answer == 'n' || answer == 'N') return false;
  write_kx7_app_log(SRC_START, "User agreed to copy less than 100%.");
  return true;
}

void show_progress(const _kx7info *info) {
  const unit_state s = decode_unit_state(info);
  printf("\r    Performing Mirror Imaging from Ch %d to Ch %d\n\r", s.source_channel, s.target_channel);
  fputs("    Press 'Esc' to cancel.\n\n\r", stdout);
  show_time_rem(s.sectors_done, s.sectors_total);
  printf("\r    %.1fGB Completed (%d%%) out of %.1fGB (%d%% of total capacity).\n\n\r",
         static_cast<double>(sectors_to_gigs(s.sectors_done)), s.copy_percent,
         static_cast<double>(sectors_to_gigs(s.sectors_total)),
         setting_value(setting_id::copy_percent, info->config_buff));
  fflush(stdout);
}

enum class cancel_choice { stop, pause, keep_going };

cancel_choice ask_full_copy() {
  fputs("\r    Do you want to STOP the copy, PAUSE and\n\r    continue later, or CONTINUE the copy "
        "now? [s/p/C]: ",
        stdout);
  fflush(stdout);
  const int answer = get_single_char('c');
  if (answer == 's' || answer == 'S') return cancel_choice::stop;
  if (answer == 'p' || answer == 'P') return cancel_choice::pause;
  return cancel_choice::keep_going;
}

cancel_choice ask_block_copy() {
  fputs("\r    Do you want to stop the copy? [y/N]: ", stdout);
  fflush(stdout);
  const int answer = get_single_char('n');
  if (answer == 'y' || answer == 'Y') return cancel_choice::stop;
  return cancel_choice::keep_going;
}

void report_channel_failed(int channel) {
  printf("\r    Channel %d Failed During Rebuild.\n", channel);
  fflush(stdout);
  char msg[LINE_SIZE];
  snprintf(msg, sizeof msg, "Channel %d Failed During Rebuild.", channel);
  write_kx7_app_log(SRC_DRIVE_FAILED, msg);
}

// Reports the end and records its time where the copy really ended.
void report_copy_end(copy_end end) {
  switch (end) {
    case copy_end::ch1_failed:
      report_channel_failed(1);
      return;
    case copy_end::ch2_failed:
      report_channel_failed(2);
      return;
    case copy_end::stopped_by_user:
      fputs("\r    Mirror Copy Stopped By User.\n", stdout);
      write_kx7_app_log(SRC_END, "Mirror Copy Stopped By User");
      wait_for_enter();
      break;
    case copy_end::completed:
      fputs("\r    Mirror Copy Completed Succesfully.\n", stdout);
      write_kx7_app_log(SRC_END, "Mirror Copy Completed");
      wait_for_enter();
      break;
    case copy_end::ended_silently:
      break;
    case copy_end::failed_unnamed:
    case copy_end::other_status:
    case copy_end::running:
      return;
  }
  if (write_app_config_file() != 0)
    write_kx7_app_log(SRC_END, "Unable to record the end of the copy in the config file");
}

}  // namespace

int sync_data(_kx7info *info) {
  rbld_stopped_by_user = 0;
  show_header();
  fputs(" Sync Data\n\n", stdout);
  if (read_buffers(info, BUFF_ARRAY) != 0) {
    fputs("Unable to access KX7 unit.\n", stdout);
    return SYNC_UNREADABLE;
  }
  const unit_state s = decode_unit_state(info);
  if (read_buffers(info, BUFF_CONFIG) != 0) {
    fputs("Unable to access KX7 unit.\n", stdout);
    return SYNC_UNREADABLE;
  }
  if (!s.copy_running) {
    if (!confirm_partial_copy(info)) return SYNC_DECLINED;
    // An unanswered start counts only when the unit shows the copy.
    if (rebuild_compare_seen(info, RBLD_START) != 0) {
      fputs("Error copying active to non-active.\n", stdout);
      return SYNC_NOT_STARTED;
    }
  }
  log_copy_started(s);
  set_backup_start_time();
  update_backup(info);
  return SYNC_FOLLOWED;
}

void update_backup(_kx7info *info) {
  for (;;) {
    show_header();
    // A poll without an answer is not an end: the unit may still be
    // copying. Say so, stay open to Esc, and ask again.
    if (read_buffers(info, BUFF_ARRAY) != 0) {
      fputs(NOT_ANSWERING, stdout);
      fflush(stdout);
      check_cancel(info);
      copy_poll_pause();
      continue;
    }
    const copy_end end = classify_copy_end(info, rbld_stopped_by_user != 0);
    if (end != copy_end::running) {
      // Polling for Esc left the terminal raw: drop stray keys and put the
      // normal settings back before the report and its wait for Enter.
      clean_kb_buff();
      report_copy_end(end);
      return;
    }
    show_progress(info);
    check_cancel(info);
    copy_poll_pause();
  }
}

void check_cancel(_kx7info *info) {
  if (get_escape_or_break() != 1) return;
  // An unreadable or unknown copy type gets the block question: it offers
  // only stop, which every copy type understands.
  const bool full = read_buffers(info, BUFF_CONFIG) == 0 &&
                    setting_value(setting_id::image_copy_type, info->config_buff) == cfg::COPY_FULL;
  const cancel_choice choice = full ? ask_full_copy() : ask_block_copy();
  if (choice == cancel_choice::stop) {
    rebuild_compare(info, RBLD_STOP);
    rbld_stopped_by_user = 1;
  } else if (choice == cancel_choice::pause) {
    rebuild_compare(info, RBLD_PAUSE);
  }
}

void set_backup_start_time() { backup_start_time = copy_baseline{}; }

void show_time_rem(uint64_t done, uint64_t total) {
  fputs(time_rem_text(follow_copy_time_left(&backup_start_time, done, total, time(nullptr))).c_str(), stdout);
}

std::string time_rem_text(uint64_t done, uint64_t total, int32_t elapsed) {
  return time_rem_text(get_copy_time_left(done, total, elapsed));
}

std::string time_rem_text(const copy_time_left &left) {
  std::string text = "    - Time Reamaining... ";
  if (left.calculating) return text + "Calculating\n\n";
  if (left.remaining <= 59) return text + "Less than 1 Minute\n\n";
  const int32_t hours = left.hours;
  const int32_t minutes = left.minutes;
  char part[64];
  if (hours > 0) {
    snprintf(part, sizeof part, "%d %s ", static_cast<int>(hours), hours == 1 ? " Hour" : " Hours");
    text += part;
  }
  if (minutes > 0) {
    snprintf(part, sizeof part, "%d %s", static_cast<int>(minutes),
             minutes == 1 ? " Minute" : " Minutes");
    text += part;
  }
  return text + "\n\n";
}

int write_app_config_file() { return write_last_image_time(static_cast<int64_t>(time(nullptr))); }

}  // namespace kx7::console
