// The unit's five logs and the application log as the user sees them: their
// numbering and names, reading a device log block by block into a hex-dump
// file in the logs directory, and clearing a log file.
#pragma once

#include <string>

#include "link/kx7.h"

namespace kx7 {

enum log_id : int {
  LOG_APPLICATION = 0,  // the host's own file; the unit has no such log
  LOG_COPY_COMPARE = 1,
  LOG_EVENT = 2,
  LOG_WRITE = 3,
  LOG_HOST_ERROR = 4,
  LOG_CHANNEL_ERROR = 5,
};
constexpr int LOG_COUNT = 6;

extern const char *const log_names[LOG_COUNT];       // display names
extern const char *const log_file_names[LOG_COUNT];  // file names in the logs directory

// Results of get_kx7_log besides 0 and -1.
constexpr int LOG_FILE_UNWRITABLE = -10;
constexpr int LOG_EMPTY = -11;

// Reads device log id (1 to 5) into its file. 0 a file was written (also one
// that says the log could not be read), -1 the unit could not be reached
// (the file is left as it was), LOG_FILE_UNWRITABLE, LOG_EMPTY (the file is
// left empty). The file is replaced whole, and never through a link planted
// at its name (then LOG_FILE_UNWRITABLE). *unread_blocks, when given, is the
// number of blocks the unit did not deliver (each named in the file).
int get_kx7_log(_kx7info *dev, log_id id, int *unread_blocks = nullptr);
// Replaces the file of any log, 0 included, by a "Log Cleared at" line;
// nothing is sent to the unit, and nothing planted at the name is written
// through. 0 or -1.
int clear_log(log_id id);
// Entry count from the array buffer already read; -1 for id 0 or past 5.
int get_array_log_count(const _kx7info *dev, log_id id);
// The read sub-command of a device log; -1 for id 0 or past 5.
int get_kx7_read_buff_sub_comm(log_id id);
// Asks for one block (block number and last-block flag travel in reply
// header bytes 24 and 26); the result of read_buffers.
int get_1_block(_kx7info *dev, int block, log_id id, int last);

// The log file's path, "" without HOME or for an id out of range.
std::string log_file_path(log_id id);
// A log id from a number the user or a caller gives; false when out of range.
bool valid_log_id(int value);

}  // namespace kx7
