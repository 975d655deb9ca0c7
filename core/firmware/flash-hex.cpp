// The firmware HEX file reader. A file is refused, with the line concerned,
// before anything reaches the unit whenever it is not a sound image: a cut,
// joined, mistyped or out-of-range file must never be flashed and validated.
#include "firmware/flash-hex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "link/bytes.h"
#include "base/text.h"
#include "base/unique-fd.h"
#include "internal/flash-hex.h"

namespace kx7 {

namespace {

constexpr int TYPE_DATA = 0x00;
constexpr int TYPE_EOF = 0x01;
constexpr int TYPE_SEGMENT = 0x02;
constexpr int TYPE_LINEAR = 0x04;
constexpr int MIN_RECORD_BYTES = 5;  // count, address (2), type, checksum
constexpr size_t READ_CHUNK = 65536;
constexpr unsigned char NOT_HEX = 255;

// Field positions in characters.
constexpr int POS_COUNT = 1;
constexpr int POS_ADDRESS = 3;
constexpr int POS_TYPE = 7;
constexpr int POS_DATA = 9;

int byte_at(const unsigned char *digits, int pos) { return digits[pos] * 16 + digits[pos + 1]; }

// char_to_hex for every byte value, looked up once: a full-window file has
// more than a million digits.
struct digit_table {
  unsigned char value[256];
  digit_table() {
    for (int c = 0; c < 256; ++c) value[c] = char_to_hex(static_cast<char>(c));
  }
};

unsigned char digit_of(char c) {
  static const digit_table table;
  return table.value[static_cast<unsigned char>(c)];
}

// Only blanks and tabs (the line end is already taken off).
bool is_blank(const char *line, int length) {
  for (int i = 0; i < length; ++i)
    if (line[i] != ' ' && line[i] != '\t' && line[i] != '\r') return false;
  return true;
}

int word_at(const unsigned char *digits, int pos) { return byte_at(digits, pos) * 256 + byte_at(digits, pos + 2); }

enum class line_fault { none, no_colon, bad_digit, odd_digits, too_short, count_mismatch, checksum };

struct line_check {
  line_fault fault = line_fault::none;
  int position = 0;  // of a bad digit (1-based column)
  int count = 0;     // count byte
  int bytes = 0;     // data bytes present
  int sum = 0;       // computed checksum sum
  int chk = 0;       // the record's checksum byte
};

// Checks a record's form and turns its characters into digit values.
line_check check_line(const char *line, int length, unsigned char *digits) {
  line_check c;
  if (line[0] != ':') {
    c.fault = line_fault::no_colon;
    return c;
  }
  digits[0] = 0;
  for (int i = 1; i < length; ++i) {
    digits[i] = digit_of(line[i]);
    if (digits[i] == NOT_HEX) {
      c.fault = line_fault::bad_digit;
      c.position = i + 1;
      return c;
    }
  }
  if ((length - 1) % 2 != 0) {
    c.fault = line_fault::odd_digits;
    return c;
  }
  const int record_bytes = (length - 1) / 2;
  if (record_bytes < MIN_RECORD_BYTES) {
    c.fault = line_fault::too_short;
    return c;
  }
  c.count = byte_at(digits, POS_COUNT);
  c.bytes = record_bytes - MIN_RECORD_BYTES;
  if (c.count != c.bytes) {
    c.fault = line_fault::count_mismatch;
    return c;
  }
  c.sum = calculate_hex_file_line_chk_sum(digits, length);
  c.chk = byte_at(digits, length - 2);
  if ((c.sum + c.chk) % 256 != 0) c.fault = line_fault::checksum;
  return c;
}

// Reads one file: whole lines of up to HEX_LINE_MAX characters after their
// trailing CR and LF characters are taken off, so CR LF, LF-only and a last
// line without a line end all read the same.
class hex_reader {
 public:
  hex_reader(FlashData *flash, hex_error *error) : error_(error) {
    hex_state_begin(&state_, flash);
    *error_ = hex_error{};
  }

  // False once the file has been refused.
  bool feed(const char *data, size_t size) {
    while (size > 0 && !failed_) {
      const char *nl = static_cast<const char *>(std::memchr(data, '\n', size));
      const size_t part = nl ? static_cast<size_t>(nl - data) : size;
      append(data, part);
      if (!nl) break;
      end_line();
      data = nl + 1;
      size -= part + 1;
    }
    return !failed_;
  }

  int finish() {
    if (failed_) return -1;
    if (len_ > 0 || pending_cr_ > 0 || overflow_) end_line();
    if (failed_) return -1;
    if (!eof_seen_) return fail(0, "No end-of-file record in the file.");
    if (!state_.base_set) return fail(0, "No data record in the file.");
    const FlashData *flash = state_.flash;
    const uint64_t end = uint64_t{flash->base} + static_cast<uint64_t>(padded_flash_length(flash->length));
    if (end > flash_window_end(flash->base)) return out_of_range(0, end - 1);
    return 0;
  }

 private:
  // Part of a line: CRs at its end are held back, so that only those the
  // line ends with are dropped.
  void append(const char *p, size_t n) {
    size_t body = n;
    while (body > 0 && p[body - 1] == '\r') --body;
    if (body == 0) {
      pending_cr_ += n;
      return;
    }
    for (; pending_cr_ > 0 && !overflow_; --pending_cr_) store("\r", 1);  // inside the line after all
    store(p, body);
    pending_cr_ = n - body;
  }

  void store(const char *p, size_t n) {
    const size_t room = static_cast<size_t>(HEX_LINE_MAX + 1 - len_);
    const size_t take = n < room ? n : room;
    std::memcpy(line_ + len_, p, take);
    len_ += static_cast<int>(take);
    if (take < n) overflow_ = true;
  }

  void end_line() {
    ++line_number_;
    const bool too_long = overflow_ || len_ > HEX_LINE_MAX;
    const int length = len_;
    len_ = 0;
    pending_cr_ = 0;
    overflow_ = false;
    if (eof_seen_) {
      // Two files joined by mistake must not be flashed half.
      if (too_long || !is_blank(line_, length))
        fail(line_number_, "Text after the end-of-file record at Line %d.", line_number_);
      return;
    }
    if (too_long) {
      fail(line_number_, "Line %d is longer than %d characters.", line_number_, HEX_LINE_MAX);
      return;
    }
    if (length == 0) return;  // a blank line holds no record
    handle_record(length);
  }

  void handle_record(int length) {
    const line_check c = check_line(line_, length, digits_);
    const int n = line_number_;
    switch (c.fault) {
      case line_fault::none:
        break;
      case line_fault::no_colon:
        fail(n, "Line %d does not start with ':'.", n);
        return;
      case line_fault::bad_digit:
        fail(n, "Invalid hex digit at Line %d, position %d.", n, c.position);
        return;
      case line_fault::odd_digits:
        fail(n, "Odd number of hex digits at Line %d.", n);
        return;
      case line_fault::too_short:
        fail(n, "Record too short at Line %d.", n);
        return;
      case line_fault::count_mismatch:
        fail(n, "Byte count error at Line %d: count=%d, bytes=%d", n, c.count, c.bytes);
        return;
      case line_fault::checksum:
        fail(n, "Check Sum Error at Line %d: chk1=%d, chk2=%d", n, c.sum, c.chk);
        return;
    }
    uint64_t address = 0;
    switch (process_one_line(digits_, length, &state_, &address)) {
      case HEX_END_OF_FILE:
        eof_seen_ = true;
        break;
      case HEX_OUT_OF_RANGE:
        out_of_range(n, address);
        break;
      case HEX_BAD_EXTENDED:
        fail(n, "Bad extended address record at Line %d.", n);
        break;
      default:
        break;
    }
  }

  int out_of_range(int line, uint64_t address) {
    return fail(line, "Firmware address %llu is out of range.", static_cast<unsigned long long>(address));
  }

  [[gnu::format(printf, 3, 4)]] int fail(int line, const char *fmt, ...) {
    char text[1000];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    error_->line = line;
    error_->text = text;
    failed_ = true;
    return -1;
  }

  hex_state state_;
  hex_error *error_;
  char line_[HEX_LINE_MAX + 1];
  unsigned char digits_[HEX_LINE_MAX + 1];
  int len_ = 0;
  size_t pending_cr_ = 0;
  bool overflow_ = false;
  int line_number_ = 0;
  bool eof_seen_ = false;
  bool failed_ = false;
};

int open_error(hex_error *error, const char *path, const char *why) {
  char text[1000];
  snprintf(text, sizeof text, "Error opening: %s: %s", path, why);
  error->line = 0;
  error->text = text;
  return -1;
}

}  // namespace

void hex_state_begin(hex_state *state, FlashData *flash) {
  std::memset(flash->image, 0xFF, sizeof flash->image);
  flash->length = 0;
  flash->base = 0;
  *state = hex_state{};
  state->flash = flash;
}

int calculate_hex_file_line_chk_sum(const unsigned char *digits, int length) {
  int sum = 0;
  for (int i = 1; i + 1 < length - 2; i += 2) sum += byte_at(digits, i);
  return sum;
}

int process_one_line(const unsigned char *digits, int length, hex_state *state, uint64_t *address) {
  if (length < POS_DATA + 2) return HEX_GO_ON;
  const int count = byte_at(digits, POS_COUNT);
  const int type = byte_at(digits, POS_TYPE);
  switch (type) {
    case TYPE_EOF:
      return HEX_END_OF_FILE;
    case TYPE_SEGMENT:
    case TYPE_LINEAR:
      if (count != 2) return HEX_BAD_EXTENDED;
      state->extended = static_cast<uint64_t>(word_at(digits, POS_DATA)) << (type == TYPE_SEGMENT ? 4 : 16);
      return HEX_GO_ON;
    case TYPE_DATA:
      break;
    default:
      return HEX_GO_ON;  // start addresses and the like mean nothing to the flash
  }
  if (count == 0) return HEX_GO_ON;  // places nothing
  FlashData *flash = state->flash;
  const uint64_t at = state->extended + static_cast<uint64_t>(word_at(digits, POS_ADDRESS));
  *address = at;
  if (!state->base_set) {
    if (flash_window_end(at) == 0) return HEX_OUT_OF_RANGE;
    flash->base = static_cast<uint32_t>(at);
    state->base_set = true;
  }
  if (at < flash->base) return HEX_OUT_OF_RANGE;
  const uint64_t offset = at - flash->base;
  if (offset + static_cast<uint64_t>(count) > static_cast<uint64_t>(FLASH_WINDOW_SIZE)) return HEX_OUT_OF_RANGE;
  for (int i = 0; i < count; ++i) flash->image[offset + static_cast<uint64_t>(i)] = static_cast<unsigned char>(byte_at(digits, POS_DATA + 2 * i));
  const int32_t end = static_cast<int32_t>(offset) + count;
  if (end > flash->length) flash->length = end;
  return HEX_GO_ON;
}

int read_flash_data_text(const char *text, size_t size, FlashData *flash, hex_error *error) {
  hex_reader reader(flash, error);
  reader.feed(text, size);
  return reader.finish();
}

int read_set_flash_data(const char *path, FlashData *flash, hex_error *error) {
  *error = hex_error{};
  // Not blocking on a FIFO or device planted under the name; only a
  // regular file is read.
  unique_fd fd(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return open_error(error, path, strerror(errno));
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return open_error(error, path, strerror(errno));
  if (!S_ISREG(st.st_mode)) return open_error(error, path, "not a regular file");
  hex_reader reader(flash, error);
  char chunk[READ_CHUNK];
  for (;;) {
    const ssize_t n = read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      char text[1000];
      snprintf(text, sizeof text, "Error reading: %s: %s", path, strerror(errno));
      *error = hex_error{0, text};
      return -1;
    }
    if (n == 0) break;
    if (!reader.feed(chunk, static_cast<size_t>(n))) break;
  }
  return reader.finish();
}

uint64_t flash_window_end(uint64_t base) {
  if (base < flash::WINDOW_SIZE) return flash::WINDOW_SIZE;
  if (base == flash::HIGH_BASE) return uint64_t{flash::HIGH_BASE} + flash::WINDOW_SIZE;
  return 0;
}

int32_t padded_flash_length(int32_t length) {
  if ((length + 1) % static_cast<int32_t>(flash::BLOCK) == 0) return length;
  return (length / static_cast<int32_t>(flash::BLOCK)) * static_cast<int32_t>(flash::BLOCK) +
         static_cast<int32_t>(flash::BLOCK);
}

int flash_block_count(int32_t length) {
  const int32_t block = static_cast<int32_t>(flash::BLOCK);
  return length <= 0 ? 0 : (length + block - 1) / block;
}

}  // namespace kx7
