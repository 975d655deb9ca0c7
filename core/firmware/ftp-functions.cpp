// Downloads from the firmware FTP server through the platform's "ftp" client.
//
// get_file_from_ftp forks a small supervisor that runs the client on a
// temporary file in the firmware directory, with its output captured and
// the file's size capped, and waits for it (bounded). The supervisor keeps
// the temporary file only when the client ended with 0 and the server's
// replies show a complete transfer; wait_for_ftp_download then judges the
// file itself and moves it into place. So a refused login, a missing file,
// an aborted or stalled transfer, a file of the wrong size or a client that
// could not be started never leaves a file that looks like a good
// download, and an older file by the same name is never replaced by half a
// new one.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link/field-map.h"
#include "firmware/ftp-functions.h"
#include "base/child.h"
#include "app/data-file.h"
#include "app/app-log.h"
#include "app/paths.h"
#include "internal/ftp-functions.h"

namespace kx7 {

const char *const ftp_user_name = "vsfdazxihz";
const char *const ftp_passwd = "plumvextoria";

namespace {

constexpr size_t URL_MAX = 9999;
constexpr size_t HOST_MAX = 255;
constexpr int CLIENT_POLL_MS = 100;
constexpr int PARENT_POLL_MS = 100;
constexpr int STALL_MAX_SECONDS = 3600;
constexpr const char *TEMP_TEMPLATE = ".download-XXXXXX";
constexpr const char *SOURCE = "get_file_from_ftp";

// How the supervisor ends.
constexpr int EXIT_TRANSFERRED = 0;  // complete; the temporary file is left for the parent
constexpr int EXIT_CLIENT_FAILED = 1;
constexpr int EXIT_CUT = 2;          // the server's replies show no complete transfer
constexpr int EXIT_TOO_LARGE = 3;    // the file reached the cap
constexpr int EXIT_STOPPED = 4;      // a signal ended the download
constexpr int EXIT_NOT_RUN = 255;    // the client could not be started

bool sound_host(const std::string &host) {
  if (host.empty() || host.size() > HOST_MAX) return false;
  for (unsigned char c : host)
    if (c <= 0x20 || c == 0x7F || c == '/' || c == '@' || c == '\\' || c == '?' || c == '#') return false;
  return true;
}

int stall_seconds() {
  const char *text = std::getenv(FTP_STALL_VARIABLE);
  if (text == nullptr || text[0] == '\0') return FTP_STALL_SECONDS;
  char *end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return (*end == '\0' && value >= 1 && value <= STALL_MAX_SECONDS) ? static_cast<int>(value) : FTP_STALL_SECONDS;
}

// The name as a URL path segment: the client decodes %XX, so every byte
// but the unreserved ones is written that way.
std::string url_path_segment(const char *name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p) {
    const unsigned char c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The supervisor's state, for its signal handler.
volatile pid_t client_pid = 0;
const char *supervised_temp = nullptr;

// Ctrl-C, SIGTERM, or the caller gone (PR_SET_PDEATHSIG): the client goes
// and so does its file.
void stop_download(int) {
  if (client_pid > 0) kill(client_pid, SIGKILL);
  unlink(supervised_temp);
  _exit(EXIT_STOPPED);
}

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = stop_download;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaction(sig, &action, nullptr);
}

// In the client: input from /dev/null, output into `output`, and no file
// it writes can grow past max_bytes (a write there fails).
[[noreturn]] void run_client(char *const argv[], int output, int64_t max_bytes) {
  const int null_fd = open("/dev/null", O_RDONLY);
  if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  dup2(output, STDERR_FILENO);
  const rlim_t cap = static_cast<rlim_t>(max_bytes) + 1;
  const struct rlimit limit = {cap, cap};
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, SIG_IGN);
  execvp(argv[0], argv);
  _exit(EXIT_NOT_RUN);
}

// Whether the output the client left in fd shows a complete transfer.
bool transfer_completed(int fd) {
  static char chunk[4096];
  ftp_reply_scan scan;
  if (lseek(fd, 0, SEEK_SET) != 0) return false;
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    scan.feed(chunk, static_cast<size_t>(n));
  }
  return scan.completed();
}

[[noreturn]] void give_up(const char *temp, int status) {
  unlink(temp);
  _exit(status);
}

// The supervisor, in the forked child: only system calls from here on.
[[noreturn]] void supervise_download(char *const argv[], const char *temp, int64_t max_bytes, pid_t caller) {
  supervised_temp = temp;
  catch_stop_signals();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != caller) give_up(temp, EXIT_STOPPED);  // it went before the line above
  const int output = memfd_create("ftp-output", MFD_CLOEXEC);
  if (output < 0) give_up(temp, EXIT_CLIENT_FAILED);
  const pid_t client = fork();
  if (client < 0) give_up(temp, EXIT_CLIENT_FAILED);
  if (client == 0) run_client(argv, output, max_bytes);
  client_pid = client;
  int status = 0;
  if (wait_child_limited(client, FTP_DOWNLOAD_LIMIT_SECONDS * 1000L, CLIENT_POLL_MS, &status) != child_wait::ended)
    give_up(temp, EXIT_CLIENT_FAILED);
  client_pid = 0;
  const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (exit_status == EXIT_NOT_RUN) give_up(temp, EXIT_NOT_RUN);
  struct stat st {};
  if (stat(temp, &st) != 0) give_up(temp, EXIT_CLIENT_FAILED);
  if (st.st_size > max_bytes) give_up(temp, EXIT_TOO_LARGE);
  if (exit_status != 0) give_up(temp, EXIT_CLIENT_FAILED);
  if (!transfer_completed(output)) give_up(temp, EXIT_CUT);
  _exit(EXIT_TRANSFERRED);
}

// Why the supervisor gave up, for the log.
std::string failure_reason(const ftp_download &d, int status) {
  if (!WIFEXITED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  switch (WEXITSTATUS(status)) {
    case EXIT_CUT:
      return "the transfer did not complete";
    case EXIT_TOO_LARGE:
      return "larger than " + std::to_string(d.expect.max_bytes) + " bytes";
    case EXIT_STOPPED:
      return "stopped";
    case EXIT_NOT_RUN:
      return "the ftp client could not be started";
    default:
      return "status " + std::to_string(WEXITSTATUS(status));
  }
}

// A complete transfer of d: what is wrong with the file, "" when nothing.
std::string file_fault(ftp_download &d) {
  struct stat st {};
  if (stat(d.temp_path.c_str(), &st) != 0) return std::string("is gone: ") + std::strerror(errno);
  d.size = st.st_size;
  const int64_t announced = d.expect.size;
  char text[200];
  if (announced > 0 && d.size < announced) {
    snprintf(text, sizeof text, "is incomplete: %lld of %lld bytes.", static_cast<long long>(d.size),
             static_cast<long long>(announced));
    return text;
  }
  if (announced > 0 && d.size > announced) {
    snprintf(text, sizeof text, "is larger than announced: %lld of %lld bytes.", static_cast<long long>(d.size),
             static_cast<long long>(announced));
    return text;
  }
  if (announced <= 0 && d.expect.firmware) {
    const auto flash = std::make_unique_for_overwrite<FlashData>();
    hex_error error;
    if (read_set_flash_data(d.temp_path.c_str(), flash.get(), &error) != 0)
      return "is not a firmware file: " + error.text;
  }
  return "";
}

void log_failure(const std::string &text) { write_kx7_app_log(SOURCE, text.c_str()); }

}  // namespace

void ftp_reply_scan::line_head() {
  const bool digits = head_[0] >= '0' && head_[0] <= '9' && head_[1] >= '0' && head_[1] <= '9' &&
                      head_[2] >= '0' && head_[2] <= '9';
  if (!digits || head_[3] != ' ' || verdict_ >= 0) return;
  if (head_[0] == '1')
    opened_ = true;
  else if (opened_)
    verdict_ = head_[0] == '2' ? 1 : 0;
}

void ftp_reply_scan::feed(const char *text, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (c == '\n') {
      head_len_ = 0;
      continue;
    }
    if (head_len_ >= 4) continue;
    head_[head_len_++] = c;
    if (head_len_ == 4) line_head();
  }
}

std::string ftp_host_name() {
  const char *host = std::getenv(FTP_HOST_VARIABLE);
  if (host == nullptr || host[0] == '\0') return FTP_HOST_DEFAULT;
  return sound_host(host) ? std::string(host) : std::string();
}

std::string firmware_file_path(const char *name) { return data_path(FIRMWARE_DIR_NAME, name); }

int check_firm_up_dir() {
  const std::string dir = data_path(FIRMWARE_DIR_NAME);
  if (dir.empty() || check_dir(dir.c_str()) != 0) return -1;
  // Downloads go only into a real directory, never through a link.
  struct stat st {};
  return (lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 0 : -1;
}

pid_t get_file_from_ftp(const char *name, const ftp_expect &expect, ftp_download *d) {
  *d = ftp_download{};
  if (!is_plain_file_name(name)) {
    log_failure("Refused a download: the server's file name is not a plain file name.");
    return -1;
  }
  const std::string host = ftp_host_name();
  if (host.empty()) {
    log_failure("KX7_FTP_HOST is not a host name or host:port.");
    return -1;
  }
  const std::string url =
      std::string("ftp://") + ftp_user_name + ":" + ftp_passwd + "@" + host + "/" + url_path_segment(name);
  const std::string dir = data_path(FIRMWARE_DIR_NAME);
  // The client would take a local name that does not begin with '/' as
  // possibly a command to pipe into.
  if (url.size() > URL_MAX || firmware_file_path(name).size() > URL_MAX || dir.empty() || dir[0] != '/') return -1;

  std::string temp = dir + "/" + TEMP_TEMPLATE;
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  close(fd);
  d->name = name;
  d->temp_path = temp;
  d->expect = expect;
  d->temp = std::make_unique<temp_file_guard>(temp);

  // Verbose, so that the server's replies show how the transfer ended.
  std::string stall = std::to_string(stall_seconds());
  char *const argv[] = {const_cast<char *>("ftp"), const_cast<char *>("-v"), const_cast<char *>("-q"), stall.data(),
                        const_cast<char *>(url.c_str()), const_cast<char *>("-o"), temp.data(), nullptr};
  fflush(nullptr);  // no buffered output written twice by the child
  const pid_t caller = getpid();
  const pid_t pid = fork();
  if (pid == 0) supervise_download(argv, temp.c_str(), expect.max_bytes, caller);
  if (pid < 0) {
    d->temp.reset();
    return -1;
  }
  d->pid = pid;
  return pid;
}

int wait_for_ftp_download(ftp_download *d) {
  if (d->pid <= 0) return -1;
  int status = 0;
  const child_wait end = wait_child_limited(d->pid, FTP_WAIT_LIMIT_MS, PARENT_POLL_MS, &status);
  return ftp_download_ended(d, end, status);
}

int ftp_download_ended(ftp_download *d, child_wait end, int status) {
  if (d->pid <= 0) return -1;
  d->pid = -1;
  std::string fault;
  if (end != child_wait::ended)
    fault = "Download of " + d->name + " failed: no end in time.";
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != EXIT_TRANSFERRED)
    fault = "Download of " + d->name + " failed: " + failure_reason(*d, status) + ".";
  else if (const std::string wrong = file_fault(*d); !wrong.empty())
    fault = "Downloaded file " + d->name + " " + wrong;
  else if (rename(d->temp_path.c_str(), firmware_file_path(d->name.c_str()).c_str()) != 0)
    fault = "Unable to keep the download of " + d->name + ": " + std::strerror(errno);
  if (!fault.empty()) {
    log_failure(fault);
    d->temp.reset();  // removes the temporary file
    return -1;
  }
  d->temp->keep();
  d->temp.reset();
  return 0;
}

pid_t get_txt_file_from_ftp(_kx7info *info, char *name, size_t size, ftp_download *download) {
  if (size > 0) name[0] = '\0';
  if (read_buffers(info, BUFF_ARRAY) != 0) return -1;
  const char *file = info_file_name(info->array_buff[arr::ARRAY_TYPE], info->array_buff[arr::VARIANT]);
  if (file == nullptr || size == 0) return -1;
  snprintf(name, size, "%s", file);
  ftp_expect expect;
  expect.max_bytes = INFO_FILE_MAX_BYTES;
  return get_file_from_ftp(name, expect, download);
}

}  // namespace kx7
