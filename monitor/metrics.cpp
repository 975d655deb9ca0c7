/*
 * Builds the Prometheus text exposition of the monitor's state and writes it to the file
 * KX7MON_TEXTFILE names. A check calls write_check_metrics with the decoded unit_state, or
 * write_unit_down_metrics when the unit was not read. Either call stamps last_check_time and goes
 * through write_metrics, which refuses any existing non-regular file, gathers a metrics_view and
 * replaces the file with metrics_text's output. Problems are logged through note_problem, which
 * keeps the last one, so a repeated problem is logged once until a write succeeds.
 */
#include "metrics.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/app-config.h"
#include "app/app-log.h"
#include "app/data-file.h"
#include "source.h"
#include "state-events.h"

namespace kx7::mon {

namespace {

// The owner reads and writes and everyone else reads, so an exporter running as another user can
// still read the file.
constexpr int FILE_MODE = 0644;  // the exporter runs as a user of its own

// Seconds since the epoch of the last check, set just before each write; 0 until the first check.
int64_t last_check_time = 0;
std::string last_problem;  // said once, until the file is written again

// KX7MON_TEXTFILE, or nullptr when metrics are off.
const char *textfile_path() {
  const char *path = std::getenv("KX7MON_TEXTFILE");
  // An empty value counts as unset, so KX7MON_TEXTFILE= turns metrics off just like leaving it
  // out.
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
  // One sample line of name, labels and value: name kx7_copy_percent, labels "" and value 42 give
  // "kx7_copy_percent 42".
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

// A label value as the text format takes it: backslash and quote escaped,
// and any byte outside printable ASCII as '?', so the file stays valid
// UTF-8 whatever the unit's text fields hold.
std::string label_value(const std::string &text) {
  std::string out;
  for (const char c : text) {
    // The backslash goes in front of the character itself, so a"b becomes a\"b; a tab or any
    // non-ASCII byte becomes a single '?'.
    if (c == '\\' || c == '"') out += '\\';
    out += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) ? '?' : c;
  }
  return out;
}

void add_unit_info(std::string &out, const unit_state &s) {
  add_family(out, "kx7_unit_info", "gauge", "Always 1; the unit's serial number, firmware level and product type.");
  out += "kx7_unit_info{serial=\"" + label_value(s.serial) + "\",firmware=\"" + label_value(s.firmware.current()) +
         "\",product=\"" + label_value(s.product) + "\"} 1\n";
}

// The families that come from the unit, one sample each (or one a channel).
void add_unit_metrics(std::string &out, const unit_state &s) {
  add_unit_info(out, s);
  add_gauge(out, "kx7_mirror_intact", "1 when the mirror holds: mirror mode, data identical, both drives working.",
            s.intact());
  add_gauge(out, "kx7_copy_in_progress", "1 while a mirror copy runs or waits to start.",
            s.copy_running || s.copy_pending);
  add_gauge(out, "kx7_copy_percent", "Per cent of the running mirror copy done, 0 when none runs.", s.copy_percent);
  add_gauge(out, "kx7_copy_paused", "1 while a mirror copy is paused by the user (the mirror stays not intact).",
            s.copy_paused);
  add_family(out, "kx7_channel_present", "gauge", "1 when the channel has a working drive, 0 when it failed or is absent.");
  // Each channel_view in s.channels yields one sample, so the number of samples follows the
  // channels the unit reported.
  add_channel_samples(out, "kx7_channel_present", s, [](const channel_view &ch) { return ch.present() ? 1 : 0; });
  add_family(out, "kx7_channel_error_count", "gauge", "The unit's error counter of the channel's drive.");
  add_channel_samples(out, "kx7_channel_error_count", s, [](const channel_view &ch) { return ch.error_count; });
}

int64_t last_image_time() {
  int64_t when = 0;
  // A failed read and a non-positive time both give 0, the value the HELP text promises when none
  // is recorded.
  return read_last_image_time(&when) == 0 && when > 0 ? when : 0;
}

void note_problem(const std::string &problem) {
  // Comparing with the last text keeps a repeated problem quiet. The empty string from a
  // successful write resets it, so the same problem later is logged anew, and the empty string
  // itself is never logged.
  if (problem == last_problem) return;
  last_problem = problem;
  if (!problem.empty()) write_kx7_app_log(MONITOR_SOURCE, problem.c_str());
}

// What stands at the name when it is neither nothing nor a regular file.
const char *foreign_kind(const char *path) {
  struct stat st{};
  // lstat does not follow a symbolic link, so a link at the name is reported as a link rather than
  // judged by its target.
  if (lstat(path, &st) != 0) return nullptr;  // nothing there (or nothing to tell): the write says
  if (S_ISREG(st.st_mode)) return nullptr;
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a regular file";
}

void write_metrics(const unit_state *unit) {
  const char *path = textfile_path();
  if (path == nullptr) return;
  char text[512];
  if (const char *kind = foreign_kind(path)) {
    // %.300s caps the path so the whole message fits the 512-byte buffer.
    std::snprintf(text, sizeof text,
                  "the metrics file %.300s is %s, not a regular file: it is left alone and no metrics are written",
                  path, kind);
    note_problem(text);
    return;
  }
  metrics_view view;
  view.unit = unit;
  view.last_image_time = last_image_time();
  view.last_check_time = last_check_time;
  view.mails_sent = mails_delivered();
  // On success, note_problem("") clears the remembered problem, so the next failure of any kind is
  // logged.
  if (replace_data_file(path, metrics_text(view), FILE_MODE, file_sync::rename_only) == 0) {
    note_problem("");
    return;
  }
  std::snprintf(text, sizeof text, "cannot write the metrics file %.300s: %s", path, std::strerror(errno));
  note_problem(text);
}

}  // namespace

std::string metrics_text(const metrics_view &view) {
  std::string out;
  out.reserve(2048);
  // kx7_unit_up is 1 exactly when the view carries a unit. The unit's own families follow only
  // then, while the timestamps and the mail counter are written in both cases.
  add_gauge(out, "kx7_unit_up", "1 when the last check read the unit, 0 while it is not found or not answering.",
            view.unit != nullptr);
  if (view.unit != nullptr) add_unit_metrics(out, *view.unit);
  add_gauge(out, "kx7_last_image_backup_timestamp_seconds",
            "When the last mirror copy finished, in seconds since the epoch; 0 when none is recorded.",
            view.last_image_time);
  add_gauge(out, "kx7_last_check_timestamp_seconds",
            "When the monitor last checked the unit, whether it answered or not, in seconds since the epoch; 0 "
            "before the first check.",
            view.last_check_time);
  add_family(out, "kx7_alert_mails_sent_total", "counter", "Status mails the monitor delivered since it started.");
  // A counter rather than a gauge, since mails_delivered only ever increments while the monitor
  // runs.
  add_sample(out, "kx7_alert_mails_sent_total", "", static_cast<int64_t>(view.mails_sent));
  return out;
}

bool metrics_on() { return textfile_path() != nullptr; }

void write_check_metrics(const unit_state &state) {
  if (!metrics_on()) return;
  // The time is stamped before writing so the file carries this check's time; with metrics off,
  // nothing is stamped.
  last_check_time = time(nullptr);
  write_metrics(&state);
}

void write_unit_down_metrics() {
  if (!metrics_on()) return;
  last_check_time = time(nullptr);
  // A null unit makes the file report kx7_unit_up 0 and leave out the unit families.
  write_metrics(nullptr);
}

}  // namespace kx7::mon
