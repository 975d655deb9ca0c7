// The firmware information file's text parsed in memory.
#pragma once

#include "firmware/ftp-functions.h"

namespace kx7 {

// The same over the file's text.
void parse_txt_text(const char *text, size_t size, ftp_hex_file_t *rec);

// Whether a transfer was complete, from the client's verbose output fed in
// pieces: the first reply after the preliminary one (150 or 125) that
// opened the transfer must be a success (2xx). A line counts as a reply
// when it starts with three digits and a blank. No allocation: it runs in
// a forked child.
class ftp_reply_scan {
 public:
  void feed(const char *text, size_t size);
  bool completed() const { return verdict_ == 1; }

 private:
  void line_head();
  char head_[4] = {};
  int head_len_ = 0;
  bool opened_ = false;  // the preliminary reply was seen
  int verdict_ = -1;     // -1 not yet, 0 failed, 1 complete
};

}  // namespace kx7
