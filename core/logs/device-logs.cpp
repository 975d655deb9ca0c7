#include "logs/device-logs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "link/bytes.h"
#include "app/data-file.h"
#include "link/field-map.h"
#include "app/app-log.h"
#include "app/paths.h"

namespace kx7 {

const char *const log_names[LOG_COUNT] = {
    "Application Log Buffer", "Copy Compare Log Buffer", "Event Log Buffer",
    "Write Log Buffer",       "Host Error Log Buffer",   "Channel Error Log Buffer",
};

const char *const log_file_names[LOG_COUNT] = {
    APP_LOG_NAME, "kx7_cp_cmp.log", "kx7_event.log", "kx7_write.log", "kx7_host_err.log", "kx7_ch_err.log",
};

namespace {

struct device_log {
  int sub;          // read sub-command
  int count_field;  // entry count in the array buffer (16-bit little-endian)
  bool last_flag;   // the final block request carries the last-block flag
};

// Indexed by log id; entry 0 (the application log) has no unit side.
constexpr device_log DEVICE_LOGS[LOG_COUNT] = {
    {-1, -1, false},
    {BUFF_LOG_CP_CMP, arr::LOG_COUNT_CP_CMP, true},
    {BUFF_LOG_EVENT, arr::LOG_COUNT_EVENT, true},
    {BUFF_LOG_WRITE, arr::LOG_COUNT_WRITE, true},
    {BUFF_LOG_HOST_ERR, arr::LOG_COUNT_WRITE, false},  // shares the write log's count
    {BUFF_LOG_CH_ERR, arr::LOG_COUNT_CH_ERR, false},
};

constexpr int ROWS_PER_BLOCK = DATA_SIZE / 16;
constexpr unsigned char LOG_VALID = 1;

bool is_device_log(log_id id) { return id >= LOG_COPY_COMPARE && id <= LOG_CHANNEL_ERROR; }

// ctime's 24 characters and its own line end.
std::string ctime_text(time_t when) {
  char text[64];
  if (ctime_r(&when, text) == nullptr) return "Unable to get Time\n";
  return text;
}

void append_block_rows(std::string &out, const unsigned char *block) {
  char cell[8];
  for (int row = 0; row < ROWS_PER_BLOCK; ++row) {
    out += '\t';
    for (int col = 0; col < 16; ++col) {
      std::snprintf(cell, sizeof cell, "%02X   ", block[row * 16 + col]);
      out += cell;
    }
    out += '\n';
  }
}

// The column header of a dump, as the application log's module prints it.
std::string column_header() {
  char *text = nullptr;
  size_t size = 0;
  FILE *mem = open_memstream(&text, &size);
  if (mem == nullptr) return "";
  print_header_to_log_file(mem);
  std::fclose(mem);
  std::string out(text, size);
  std::free(text);
  return out;
}

// Reads blocks 0..count-1 (the flag on the last request only) and dumps
// them; a block the unit did not deliver is named instead of dumping bytes
// that belong to nothing. The number of such blocks.
int dump_blocks(_kx7info *dev, log_id id, int count, std::string &out) {
  bool read_ok[LOG_BLOCKS] = {};
  for (int i = 0; i < count; ++i) {
    const int last = DEVICE_LOGS[id].last_flag && i == count - 1 ? 1 : 0;
    read_ok[i] = get_1_block(dev, i, id, last) == 0;
  }
  out += column_header();
  char line[64];
  int unread = 0;
  for (int i = 0; i < count; ++i) {
    if (read_ok[i]) {
      append_block_rows(out, dev->log_buff[i]);
    } else {
      std::snprintf(line, sizeof line, "Unable to read log block %d\n", i);
      out += line;
      ++unread;
    }
  }
  return unread;
}

int unwritable(const std::string &path) {
  write_kx7_app_log("get_kx7_log", ("Unable to write " + path + ": " + std::strerror(errno)).c_str());
  return LOG_FILE_UNWRITABLE;
}

// The dump replaces the log file whole, or not at all: a link planted at
// its name is never written through, and a reader never sees half a dump.
int store_dump(const std::string &path, const std::string &text) {
  return replace_own_data_file(path, text) == 0 ? 0 : unwritable(path);
}

}  // namespace

bool valid_log_id(int value) { return value >= LOG_APPLICATION && value <= LOG_CHANNEL_ERROR; }

std::string log_file_path(log_id id) {
  if (!valid_log_id(id)) return "";
  return data_path(LOGS_DIR_NAME, log_file_names[id]);
}

int get_kx7_read_buff_sub_comm(log_id id) { return is_device_log(id) ? DEVICE_LOGS[id].sub : -1; }

int get_array_log_count(const _kx7info *dev, log_id id) {
  if (!is_device_log(id)) return -1;
  return static_cast<int>(get_le16(dev->array_buff + DEVICE_LOGS[id].count_field));
}

int get_1_block(_kx7info *dev, int block, log_id id, int last) {
  dev->reply_header[reply::LOG_BLOCK] = static_cast<unsigned char>(block);
  dev->reply_header[reply::LOG_BLOCK_PARAM] = static_cast<unsigned char>(last);
  return read_buffers(dev, get_kx7_read_buff_sub_comm(id));
}

int get_kx7_log(_kx7info *dev, log_id id, int *unread_blocks) {
  if (unread_blocks) *unread_blocks = 0;
  if (!is_device_log(id)) return -1;
  const time_t started = time(nullptr);
  if (read_buffers(dev, BUFF_ARRAY) != 0) return -1;
  const std::string path = log_file_path(id);
  // Said before the log is read.
  if (path.empty() || !replaceable_data_file(path)) return unwritable(path);
  if (get_array_log_count(dev, id) < 1) return store_dump(path, "") == 0 ? LOG_EMPTY : LOG_FILE_UNWRITABLE;

  // A log that is shorter than the last one read must not show its bytes.
  std::memset(dev->log_buff, 0, sizeof dev->log_buff);
  // Unanswered, the earlier dump stays as it was.
  if (get_1_block(dev, 0, id, 0) != 0) return -1;
  std::string out = "Contents of " + std::string(log_names[id]) + " at " + ctime_text(started) + "\n";
  const unsigned char *header = dev->log_buff[0];
  int unread = 0;
  if (header[0] != LOG_VALID || header[1] == 0 || header[1] > LOG_BLOCKS) {
    char line[128];
    std::snprintf(line, sizeof line, "Unable to read log buffer: log_buff[0] = %d, log_buff[1] = %d\n\n",
                  header[0], header[1]);
    out += line;
  } else {
    unread = dump_blocks(dev, id, header[1], out);
  }
  if (unread_blocks) *unread_blocks = unread;
  return store_dump(path, out);
}

int clear_log(log_id id) {
  const std::string path = log_file_path(id);
  if (path.empty()) return -1;
  return replace_own_data_file(path, "Log Cleared at " + ctime_text(time(nullptr)) + "\n") == 0 ? 0 : -1;
}

}  // namespace kx7
