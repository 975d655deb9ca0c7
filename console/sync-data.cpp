// The mirror copy screen: start a copy, follow it once a second with a time
// estimate, stop or pause it on Esc, and report and record how it ended.
#include "sync-data.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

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

// The caution question for a full copy of less than the whole drive.
// True when the copy may start.
bool confirm_partial_copy(int percent) {
  printf("Caution! You are about to copy only %d%% of the drive. You should change the copy "
         "percent to 100%% to assure that data will be identical. Are you sure you want to "
         "rebuild the drive?[y/N]: ",
         percent);
  fflush(stdout);
  const int answer = get_single_char('n');
  return answer != 'n' && answer != 'N';
}

std::string direction_text(const unit_state &s) {
  char line[LINE_SIZE];
  snprintf(line, sizeof line, "    Performing Mirror Imaging from Ch %d to Ch %d", s.source_channel, s.target_channel);
  return line;
}

// The share copied; the copy percent setting is the one last read into the
// record, which the decoded state carries.
std::string completed_text(const unit_state &s) {
  char line[LINE_SIZE];
  snprintf(line, sizeof line, "    %.1fGB Completed (%d%%) out of %.1fGB (%d%% of total capacity).",
           static_cast<double>(sectors_to_gigs(s.sectors_done)), s.copy_percent,
           static_cast<double>(sectors_to_gigs(s.sectors_total)), s.copy_setting_percent);
  return line;
}

// Output into a file or a pipe: a line when what it says changes, not the
// whole screen every second. The gigabytes move with every poll, so a
// progress line is due when the percentage or the time left changes.
class copy_lines {
 public:
  void progress(const copy_poll &p) {
    answering_ = true;
    const std::string direction = direction_text(p.state);
    if (direction != direction_) {
      direction_ = direction;
      printf("%s\n", direction.c_str());
    }
    // "    - Time Reamaining... ...\n\n" as the screen has it, on the same line.
    std::string left = time_rem_text(p.left);
    left.erase(left.find_last_not_of('\n') + 1);
    left.erase(0, left.find_first_not_of(' '));
    const std::string key = std::to_string(p.state.copy_percent) + left;
    if (key != key_) {
      key_ = key;
      printf("%s %s\n", completed_text(p.state).c_str(), left.c_str());
    }
    fflush(stdout);
  }
  void unanswered() {
    if (!answering_) return;
    answering_ = false;
    fputs(NOT_ANSWERING, stdout);
    fflush(stdout);
  }

 private:
  std::string direction_, key_;
  bool answering_ = true;
};

void show_progress(const copy_poll &p) {
  printf("\r%s\n\r", direction_text(p.state).c_str());
  fputs("    Press 'Esc' to cancel.\n\n\r", stdout);
  fputs(time_rem_text(p.left).c_str(), stdout);
  printf("\r%s\n\n\r", completed_text(p.state).c_str());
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

// Reports the end; the flow has said whether it is the last image.
void report_copy_end(const copy_poll &p) {
  switch (p.end) {
    case copy_end::ch1_failed:
      report_channel_failed(1);
      break;
    case copy_end::ch2_failed:
      report_channel_failed(2);
      break;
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
    case copy_end::failed_unnamed:
    case copy_end::other_status:
    case copy_end::running:
      break;
  }
  if (p.records_last_image && write_app_config_file() != 0)
    write_kx7_app_log(SRC_END, "Unable to record the end of the copy in the config file");
}

void follow_copy(_kx7info *info, copy_follower &follower) {
  const bool screen = isatty(STDOUT_FILENO) != 0;
  copy_lines lines;
  for (;;) {
    if (screen) show_header();
    const copy_poll p = follower.poll(static_cast<int64_t>(time(nullptr)));
    if (p.kind == copy_poll::ended) {
      // Polling for Esc left the terminal raw: drop stray keys and put the
      // normal settings back before the report and its wait for Enter.
      clean_kb_buff();
      report_copy_end(p);
      return;
    }
    if (p.kind == copy_poll::unanswered) {
      // Say so, stay open to Esc, and ask again.
      if (screen) {
        fputs(NOT_ANSWERING, stdout);
        fflush(stdout);
      } else {
        lines.unanswered();
      }
    } else if (screen) {
      show_progress(p);
    } else {
      lines.progress(p);
    }
    check_cancel(info, follower);
    copy_poll_pause();
  }
}

}  // namespace

int sync_data(_kx7info *info) {
  show_header();
  fputs(" Sync Data\n\n", stdout);
  record_copy_unit unit(info);
  copy_start_callbacks cb;
  cb.confirm_partial = confirm_partial_copy;
  switch (start_copy(unit, SRC_START, cb)) {
    case copy_start::unreadable:
      fputs("Unable to access KX7 unit.\n", stdout);
      return SYNC_UNREADABLE;
    case copy_start::declined:
      return SYNC_DECLINED;
    case copy_start::not_started:
      fputs("Error copying active to non-active.\n", stdout);
      return SYNC_NOT_STARTED;
    case copy_start::started:
      break;
  }
  set_backup_start_time();
  copy_follower follower(unit, &backup_start_time);
  follow_copy(info, follower);
  return SYNC_FOLLOWED;
}

void update_backup(_kx7info *info) {
  record_copy_unit unit(info);
  copy_follower follower(unit, &backup_start_time);
  follow_copy(info, follower);
}

void check_cancel(_kx7info *info, copy_follower &follower) {
  if (get_escape_or_break() != 1) return;
  // An unreadable or unknown copy type gets the block question: it offers
  // only stop, which every copy type understands.
  const bool full = read_buffers(info, BUFF_CONFIG) == 0 &&
                    setting_value(setting_id::image_copy_type, info->config_buff) == cfg::COPY_FULL;
  const cancel_choice choice = full ? ask_full_copy() : ask_block_copy();
  if (choice == cancel_choice::stop)
    follower.stop();
  else if (choice == cancel_choice::pause)
    follower.pause();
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
