#include "mail/log-mail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "app/app-log.h"
#include "app/data-file.h"
#include "mail/email-opts.h"
#include "mail/email-send.h"
#include "internal/log-mail.h"

namespace kx7 {

namespace {

// The whole file behind fd as far as it reached when it was opened (the
// application log may grow while it is read). LOG_MAIL_UNREADABLE or
// LOG_MAIL_NO_MEMORY on failure, else 0.
int read_log(int fd, std::string *contents) {
  struct stat st{};
  if (fstat(fd, &st) != 0) return LOG_MAIL_UNREADABLE;
  const size_t size = static_cast<size_t>(st.st_size);
  if (size > LOG_MAIL_MAX_BYTES) return LOG_MAIL_NO_MEMORY;
  contents->resize(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, contents->data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LOG_MAIL_UNREADABLE;
    if (n == 0) break;  // cut short meanwhile: send what is there
    done += static_cast<size_t>(n);
  }
  contents->resize(done);
  return 0;
}

}  // namespace

std::string log_mail_message(std::string_view to, log_id id, std::string_view contents) {
  const char *name = valid_log_id(id) ? log_file_names[id] : "";
  std::string message;
  message.reserve(to.size() + contents.size() + 100);
  message.append("To: ").append(to).append("\n");
  message.append("Subject: Contents of log file \"").append(name).append("\"\n\n");
  message.append("\n");
  message.append(contents);
  return message;
}

int start_log_email(log_id id, email_sending *out) {
  _email_opts opts;
  if (load_email_options(&opts) < 0) return LOG_MAIL_NO_OPTIONS;
  const std::string path = log_file_path(id);
  if (path.empty()) return LOG_MAIL_NO_FILE;
  try {
    // A link, FIFO or directory at the log's name is never followed or
    // waited on: it exists, but is no log file to send.
    unique_fd fd = open_data_file(path, O_RDONLY);
    if (!fd.valid()) return errno == ENOENT || errno == ENOTDIR ? LOG_MAIL_NO_FILE : LOG_MAIL_UNREADABLE;
    std::string contents;
    const int read_result = read_log(fd.get(), &contents);
    if (read_result != 0) return read_result;
    const std::string message = log_mail_message(opts.to_addr, id, contents);
    const char *rcpt[] = {opts.to_addr, nullptr};
    return start_email_general(opts.from_addr, opts.smtp_host, message.c_str(), rcpt, out);
  } catch (const std::bad_alloc &) {
    return LOG_MAIL_NO_MEMORY;
  }
}

int send_log_email(log_id id) {
  email_sending sending;
  return email_result(start_log_email(id, &sending), &sending);
}

const char *log_mail_failure_line(int result) {
  switch (result) {
    case LOG_MAIL_NO_OPTIONS: return "Unable to read email options for sending log";
    case LOG_MAIL_NO_FILE: return "Unable to locate log file";
    case LOG_MAIL_NO_MEMORY: return "Unable to allocate sufficient memory to send log file";
    case LOG_MAIL_UNREADABLE: return "Unable to open log file";
    default: return nullptr;
  }
}

void write_log_mail_failure(const char *source, int result) {
  if (const char *line = log_mail_failure_line(result)) write_kx7_app_log(source, line);
}

}  // namespace kx7
