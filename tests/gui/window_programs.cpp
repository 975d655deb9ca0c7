#include "window_programs.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <filesystem>
#include <sstream>

#include "text.h"

namespace kx7::test {

namespace fs = std::filesystem;

ProgramStandIns::ProgramStandIns(const std::string &dir)
    : dir_(dir),
      record_(dir + "/started"),
      release_(dir + "/release"),
      stand_ins_(dir + "/bin", StandIns::Path::only) {}

// The script is built in this order: with hold, a "running" line, then a loop that checks for the
// release file every 0.05 s, then the record line, then the exit. For example, add("x", true, 4)
// started as "x a b" records "running|2|a b|PID", waits, records "x|2|a b|PID" and exits 4.
void ProgramStandIns::add(const char *name, bool hold, int status) {
  std::string body;
  if (hold) body += "while [ ! -e '" + release_ + "' ]; do /bin/sleep 0.05; done\n";
  body += "printf '%s|%s|%s|%s\\n' \"${0##*/}\" \"$#\" \"$*\" \"$$\" >> '" + record_ + "'\n";
  if (hold) {
    // Say it runs before it waits, so the test can look at it meanwhile.
    body = "printf 'running|%s|%s|%s\\n' \"$#\" \"$*\" \"$$\" >> '" + record_ + "'\n" + body;
  }
  stand_ins_.add(name, body + "exit " + std::to_string(status) + "\n");
}

void ProgramStandIns::release() const { write_text_file(release_, ""); }

std::vector<std::string> ProgramStandIns::lines() const {
  std::vector<std::string> out;
  std::istringstream in(read_text_file(record_));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool ProgramStandIns::wait_lines(size_t n) const {
  return QTest::qWaitFor([&] { return lines().size() >= n; }, 10000);
}

// Splits the line on '|' in field order. A missing ARGC gives -1 and a missing PID gives 0, so
// "x|1|a|123" gives {x, 1, a, 123} and a "running" line gives program "running".
Started started(const std::string &line) {
  Started s;
  std::istringstream in(line);
  std::string argc, pid;
  std::getline(in, s.program, '|');
  std::getline(in, argc, '|');
  std::getline(in, s.args, '|');
  std::getline(in, pid, '|');
  s.argc = argc.empty() ? -1 : std::stoi(argc);
  s.pid = pid.empty() ? 0 : std::stol(pid);
  return s;
}

// PYTHONPATH lets the sink import from the e2e directory, and stderr is forwarded so its errors
// show in the test log.
SmtpServer::SmtpServer(const std::string &dir) : dir_(dir) {
  fs::create_directories(dir_);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PYTHONPATH"), QStringLiteral(KX7_E2E_DIR));
  process_.setProcessEnvironment(env);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(KX7_GUI_TEST_DIR "/smtp_json_sink.py"), QString::fromStdString(dir_)});
  // The loop stops at the first complete line, whatever it says. If that line does not start with
  // "ADDRESS ", or if 10 s pass without any output, address_ stays empty and the test fails.
  while (process_.waitForReadyRead(10000)) {
    if (!process_.canReadLine()) continue;
    const QString line = QString::fromUtf8(process_.readLine()).trimmed();
    if (line.startsWith(QStringLiteral("ADDRESS "))) address_ = line.mid(8).toStdString();
    break;
  }
  if (address_.empty()) ADD_FAILURE() << "the SMTP server did not start";
}

// The server is asked to stop first and is killed only if it has not finished within 5 s.
SmtpServer::~SmtpServer() {
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

// Reads mail-1.json, mail-2.json and so on, and stops at the first file whose text is empty, so
// any gap in the numbering hides every mail after it.
std::vector<QJsonObject> SmtpServer::mails() const {
  std::vector<QJsonObject> out;
  for (int n = 1;; ++n) {
    const std::string text = read_text_file(dir_ + "/mail-" + std::to_string(n) + ".json");
    if (text.empty()) return out;
    out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(text)).object());
  }
}

// Returns whatever is there after the wait, which may be fewer than count or more.
std::vector<QJsonObject> SmtpServer::wait_for(size_t count) {
  (void)QTest::qWaitFor([&] { return mails().size() >= count; }, 30000);
  return mails();
}

// Each thread of this process lists its own children, so every task directory is read.
std::vector<long> zombie_children() {
  std::vector<long> out;
  for (const fs::directory_entry &task : fs::directory_iterator("/proc/self/task")) {
    std::istringstream children(read_text_file(task.path() / "children"));
    for (long pid = 0; children >> pid;) {
      // "PID (COMM) STATE ...": the state follows the last parenthesis.
      const std::string stat = read_text_file("/proc/" + std::to_string(pid) + "/stat");
      const size_t close = stat.rfind(')');
      // The command name may itself contain ')' or spaces, so the state is found two characters
      // after the last ')'. For example, "9 (a) b) Z 1" gives 'Z'.
      if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') out.push_back(pid);
    }
  }
  return out;
}

// headers is an array of [name, value] pairs. The first name that matches case-insensitively wins.
QString mail_header(const QJsonObject &mail, const QString &name) {
  for (const QJsonValue &h : mail.value(QStringLiteral("headers")).toArray())
    if (h.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0) return h.toArray().at(1).toString();
  return {};
}

}  // namespace kx7::test
