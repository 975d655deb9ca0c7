// Small conversions and the helpers that start other programs. Programs are
// always started directly (fork and exec through PATH), never through a
// shell, so file names with blanks or shell characters are passed intact.
#include "general-functions.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "field-map.h"

namespace kx7 {

// ---- conversions ----------------------------------------------------------

float sectors_to_gigs(uint64_t sectors) {
  // Multiplying in single precision is exact (a power of two) and cannot
  // wrap the way a 64-bit sectors * 512 would for absurd counts.
  float gigs = static_cast<float>(sectors) * 512.0f;
  gigs /= 1000.0f;
  gigs /= 1000.0f;
  gigs /= 1000.0f;
  return gigs;
}

char *get_str_kx7_bios_rev(unsigned char low, unsigned char high, char *out) {
  constexpr size_t out_size = 7;  // "D.DD.D" and the terminator
  if (out == nullptr) return out;
  if (low == 0 && high == 0) {
    snprintf(out, out_size, "None");
    return out;
  }
  char h[3];
  char l[3];
  snprintf(h, sizeof h, "%02x", high);
  snprintf(l, sizeof l, "%02x", low);
  snprintf(out, out_size, "%c.%c%c.%c", h[0], h[1], l[0], l[1]);
  return out;
}

void convert_24h_to_12h_format(int hour24, int *hour12, int *pm) {
  if (hour24 < 0 || hour24 > 23 || hour12 == nullptr || pm == nullptr) return;
  *pm = hour24 >= 12 ? 1 : 0;
  *hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
}

int convert_12h_to_24h_format(int hour12, int pm) {
  if (hour12 < 1 || hour12 > 12 || (pm != 0 && pm != 1)) return -1;
  if (hour12 == 12) return pm ? 12 : 0;
  return pm ? hour12 + 12 : hour12;
}

int get_ch_offset_from_channel_num(int channel) {
  switch (channel) {
    case 1: return arr::CH1_BLOCK;
    case 2: return arr::CH2_BLOCK;
    default: return -1;
  }
}

unsigned char char_to_hex(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
  return 255;
}

void remove_crlf(char *s) {
  if (s == nullptr) return;
  for (size_t i = strlen(s); i > 0; --i) {
    if (s[i - 1] == '\r' || s[i - 1] == '\n') s[i - 1] = '\0';
  }
}

size_t utf8_prefix_length(std::string_view text, size_t max) {
  if (text.size() <= max) return text.size();
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// ---- files ----------------------------------------------------------------

int check_file_exist(const char *path) {
  if (path == nullptr) return 0;
  struct stat st;
  if (stat(path, &st) == 0) return 1;
  return errno == ENOENT ? 0 : 1;
}

int check_dir(const char *path) {
  if (path == nullptr) return -1;
  if (mkdir(path, 0755) == 0) return 0;
  if (errno != EEXIST) return -1;
  // Something by that name exists: only a directory will do.
  struct stat st;
  return (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) ? 0 : -1;
}

// ---- waiting and processes ----------------------------------------------

void sleep_ms(int ms) {
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

int64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace {

int wait_for_child(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

child_wait wait_child_limited(pid_t pid, long limit_ms, int step_ms, int *status) {
  for (long waited = 0;; waited += step_ms) {
    const pid_t done = waitpid(pid, status, WNOHANG);
    if (done == pid) return child_wait::ended;
    if (done < 0 && errno != EINTR) return child_wait::lost;
    if (waited >= limit_ms) {
      kill(pid, SIGKILL);
      while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
      }
      return child_wait::killed;
    }
    sleep_ms(step_ms);
  }
}

int run_and_wait(char *const argv[]) {
  fflush(nullptr);  // no buffered output written twice by the child
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    execvp(argv[0], argv);
    _exit(127);
  }
  return wait_for_child(pid);
}


int display_text_file_gui(const char *path) {
  if (path == nullptr) return -1;
  static const char *const viewers[] = {"emacs", "kwrite", "konqueror", "firefox", "mozilla", "gedit"};
  fflush(nullptr);  // no buffered output written twice by the child
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    for (const char *viewer : viewers) {
      char *const argv[] = {const_cast<char *>(viewer), const_cast<char *>(path), nullptr};
      execvp(viewer, argv);
    }
    _exit(-1);
  }
  const int status = wait_for_child(pid);
  if (status < 0) return -1;
  // 255 is the child's own "no viewer could be started".
  return (WIFEXITED(status) && WEXITSTATUS(status) == 255) ? -1 : 0;
}

void kx7_mon_control(int start) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The grandchild does the work; its parent ends at once, so the caller
    // reaps that without waiting for the program and leaves no zombie. A
    // session of its own keeps a started monitor alive when the caller's
    // terminal goes away (the caller may be ending right now).
    setsid();
    if (fork() == 0) {
      if (start)
        execlp("kx7mon", "kx7mon", static_cast<char *>(nullptr));
      else
        execlp("pkill", "pkill", "-9", "kx7mon", static_cast<char *>(nullptr));
      _exit(0);
    }
    _exit(0);
  }
  if (pid > 0) wait_for_child(pid);
  const struct timespec pause = {0, 100 * 1000};  // 100 microseconds
  nanosleep(&pause, nullptr);
}

}  // namespace kx7
