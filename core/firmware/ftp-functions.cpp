// Downloads from the firmware FTP server through the platform's "ftp" client.
//
// get_file_from_ftp forks a small supervisor that runs the client on a
// temporary file in the firmware directory, waits for it (bounded) and
// moves the file into place only when the client exited with 0. So a
// refused login, a missing file, a cut connection or a client that could
// not be started never leaves a file that looks like a good download, and
// an older file by the same name is never replaced by half a new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "unit/field-map.h"
#include "firmware/ftp-functions.h"
#include "base/child.h"
#include "app/data-file.h"
#include "app/app-log.h"
#include "app/paths.h"

namespace kx7 {

const char *const ftp_user_name = "vsfdazxihz";
const char *const ftp_passwd = "plumvextoria";

namespace {

constexpr size_t URL_MAX = 9999;
constexpr size_t HOST_MAX = 255;
constexpr int CLIENT_POLL_MS = 100;
constexpr int PARENT_POLL_MS = 100;
constexpr int PARENT_SLACK_SECONDS = 30;
constexpr int EXIT_NOT_RUN = 255;  // the client could not be started
constexpr const char *TEMP_TEMPLATE = ".download-XXXXXX";
constexpr const char *SOURCE = "get_file_from_ftp";

bool sound_host(const std::string &host) {
  if (host.empty() || host.size() > HOST_MAX) return false;
  for (unsigned char c : host)
    if (c <= 0x20 || c == 0x7F || c == '/' || c == '@' || c == '\\' || c == '?' || c == '#') return false;
  return true;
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

// The supervisor, in the forked child: only system calls from here on.
[[noreturn]] void supervise_download(char *const argv[], const char *temp, const char *final_path) {
  const pid_t client = fork();
  if (client < 0) {
    unlink(temp);
    _exit(1);
  }
  if (client == 0) {
    // The client must never prompt or draw on the caller's screen.
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      dup2(null_fd, STDIN_FILENO);
      dup2(null_fd, STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
    }
    execvp(argv[0], argv);
    _exit(EXIT_NOT_RUN);
  }
  int status = 0;
  if (wait_child_limited(client, FTP_DOWNLOAD_LIMIT_SECONDS * 1000L, CLIENT_POLL_MS, &status) != child_wait::ended) {
    unlink(temp);
    _exit(1);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && rename(temp, final_path) == 0) _exit(0);
  unlink(temp);
  _exit(WIFEXITED(status) && WEXITSTATUS(status) == EXIT_NOT_RUN ? EXIT_NOT_RUN : 1);
}

}  // namespace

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

pid_t get_file_from_ftp(const char *name) {
  if (!is_plain_file_name(name)) {
    write_kx7_app_log(SOURCE, "Refused a download: the server's file name is not a plain file name.");
    return -1;
  }
  const std::string host = ftp_host_name();
  if (host.empty()) {
    write_kx7_app_log(SOURCE, "KX7_FTP_HOST is not a host name or host:port.");
    return -1;
  }
  const std::string url =
      std::string("ftp://") + ftp_user_name + ":" + ftp_passwd + "@" + host + "/" + url_path_segment(name);
  const std::string final_path = firmware_file_path(name);
  const std::string dir = data_path(FIRMWARE_DIR_NAME);
  // The client would take a local name that does not begin with '/' as
  // possibly a command to pipe into.
  if (url.size() > URL_MAX || final_path.size() > URL_MAX || dir.empty() || dir[0] != '/') return -1;

  std::string temp = dir + "/" + TEMP_TEMPLATE;
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  close(fd);

  std::string stall = std::to_string(FTP_STALL_SECONDS);
  char *const argv[] = {const_cast<char *>("ftp"), const_cast<char *>("-q"), stall.data(),
                        const_cast<char *>(url.c_str()), const_cast<char *>("-o"), temp.data(), nullptr};
  fflush(nullptr);  // no buffered output written twice by the child
  const pid_t pid = fork();
  if (pid == 0) supervise_download(argv, temp.c_str(), final_path.c_str());
  if (pid < 0) unlink(temp.c_str());
  return pid < 0 ? -1 : pid;
}

int wait_for_ftp_download(pid_t pid, const char *name) {
  if (pid <= 0) return -1;
  const long limit_ms = (FTP_DOWNLOAD_LIMIT_SECONDS + PARENT_SLACK_SECONDS) * 1000L;
  int status = 0;
  const bool ended = wait_child_limited(pid, limit_ms, PARENT_POLL_MS, &status) == child_wait::ended;
  if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
  char text[5000];
  if (!ended)
    snprintf(text, sizeof text, "Download of %s failed: no end in time.", name);
  else if (WIFSIGNALED(status))
    snprintf(text, sizeof text, "Download of %s failed: ended by signal %d.", name, WTERMSIG(status));
  else
    snprintf(text, sizeof text, "Download of %s failed: status %d.", name, WEXITSTATUS(status));
  write_kx7_app_log(SOURCE, text);
  return -1;
}

pid_t get_txt_file_from_ftp(_kx7info *info, char *name, size_t size) {
  if (size > 0) name[0] = '\0';
  if (read_buffers(info, BUFF_ARRAY) != 0) return -1;
  const char *file = info_file_name(info->array_buff[arr::ARRAY_TYPE], info->array_buff[arr::VARIANT]);
  if (file == nullptr || size == 0) return -1;
  snprintf(name, size, "%s", file);
  return get_file_from_ftp(name);
}

}  // namespace kx7
