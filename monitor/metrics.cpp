#include "metrics.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/app-config.h"
#include "app/app-log.h"
#include "app/data-file.h"
#include "failure-spell.h"
#include "monitor-mail.h"
#include "state-events.h"

namespace kx7::mon {

namespace {

constexpr int FILE_MODE = 0644;  // the exporter runs as a user of its own

int64_t last_check_time = 0;
failure_spell write_failures;

// KX7MON_TEXTFILE, or nullptr when metrics are off.
const char *textfile_path() {
  const char *path = std::getenv("KX7MON_TEXTFILE");
  return path != nullptr && path[0] != '\0' ? path : nullptr;
}

void add_family(std::string &out, const char *name, const char *type, const char *help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

void add_sample(std::string &out, const char *name, const char *labels, int64_t value) {
  char line[160];
  std::snprintf(line, sizeof line, "%s%s %" PRId64 "\n", name, labels, value);
  out += line;
}

void add_gauge(std::string &out, const char *name, const char *help, int64_t value) {
  add_family(out, name, "gauge", help);
  add_sample(out, name, "", value);
}

void add_channel_samples(std::string &out, const char *name, const unit_state &s, int (*value)(const channel_view &)) {
  for (const channel_view &ch : s.channels) {
    char labels[32];
    std::snprintf(labels, sizeof labels, "{channel=\"%d\"}", ch.number);
    add_sample(out, name, labels, value(ch));
  }
}

// The families that come from the unit, one sample each (or one a channel).
void add_unit_metrics(std::string &out, const unit_state &s) {
  add_gauge(out, "kx7_mirror_intact", "1 when the mirror holds: mirror mode, data identical, both drives working.",
            s.intact());
  add_gauge(out, "kx7_copy_in_progress", "1 while a mirror copy runs or waits to start.",
            s.copy_running || s.copy_pending);
  add_gauge(out, "kx7_copy_percent", "Per cent of the running mirror copy done, 0 when none runs.", s.copy_percent);
  add_family(out, "kx7_channel_present", "gauge", "1 when the channel has a working drive, 0 when it failed or is absent.");
  add_channel_samples(out, "kx7_channel_present", s, [](const channel_view &ch) { return ch.present() ? 1 : 0; });
  add_family(out, "kx7_channel_error_count", "gauge", "The unit's error counter of the channel's drive.");
  add_channel_samples(out, "kx7_channel_error_count", s, [](const channel_view &ch) { return ch.error_count; });
}

int64_t last_image_time() {
  int64_t when = 0;
  return read_last_image_time(&when) == 0 && when > 0 ? when : 0;
}

void note_write(const char *path, int result) {
  if (!write_failures.begins(result != 0)) return;
  char text[512];
  std::snprintf(text, sizeof text, "cannot write the metrics file %.300s: %s", path, std::strerror(errno));
  write_kx7_app_log(MONITOR_SOURCE, text);
}

void write_metrics(const unit_state *unit) {
  const char *path = textfile_path();
  if (path == nullptr) return;
  metrics_view view;
  view.unit = unit;
  view.last_image_time = last_image_time();
  view.last_check_time = last_check_time;
  view.mails_sent = mails_delivered();
  note_write(path, replace_data_file(path, metrics_text(view), FILE_MODE, file_sync::rename_only));
}

}  // namespace

std::string metrics_text(const metrics_view &view) {
  std::string out;
  out.reserve(2048);
  add_gauge(out, "kx7_unit_up", "1 when the last check read the unit, 0 while it is not found or not answering.",
            view.unit != nullptr);
  if (view.unit != nullptr) add_unit_metrics(out, *view.unit);
  add_gauge(out, "kx7_last_image_backup_timestamp_seconds",
            "When the last mirror copy finished, in seconds since the epoch; 0 when none is recorded.",
            view.last_image_time);
  add_gauge(out, "kx7_last_check_timestamp_seconds",
            "When the monitor last read the unit's state, in seconds since the epoch; 0 before the first check.",
            view.last_check_time);
  add_family(out, "kx7_alert_mails_sent_total", "counter", "Status mails the monitor delivered since it started.");
  add_sample(out, "kx7_alert_mails_sent_total", "", static_cast<int64_t>(view.mails_sent));
  return out;
}

void write_check_metrics(_kx7info *dev) {
  if (textfile_path() == nullptr) return;
  last_check_time = time(nullptr);
  // The check read the array only, and its reply carries the copy's counts;
  // the configuration holds a part of each channel's error count, so it is
  // read now (a failed read keeps it as last read) for those counts alone.
  unit_state state = decode_unit_state(dev);
  if (read_buffers(dev, BUFF_CONFIG) == 0) {
    const unit_state fresh = decode_unit_state(dev);
    for (int n = 0; n < CHANNELS; ++n) state.channels[n].error_count = fresh.channels[n].error_count;
  }
  write_metrics(&state);
}

void write_unit_down_metrics() { write_metrics(nullptr); }

}  // namespace kx7::mon
