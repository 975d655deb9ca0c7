// What the window's mail, log and help flows reach outside it, for tests:
// stand-ins for the browsers and text viewers (alone on PATH, so no real
// program of this machine is ever started) that record how they were
// started, and a real SMTP server on loopback whose mails are read back
// as Python's email module parses them.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <string>
#include <vector>

#include "stand_ins.h"

namespace kx7::test {

class ProgramStandIns {
 public:
  explicit ProgramStandIns(const std::string &dir);

  // A program that appends "NAME|ARGC|ARGS|PID" to the record and ends
  // with status; with hold, it first waits until release() (so a test can
  // tell whether its starter waited for it).
  void add(const char *name, bool hold = false, int status = 0);
  void release() const;
  // The record's lines so far; wait_lines processes events until there
  // are n (false after 10 s).
  std::vector<std::string> lines() const;
  bool wait_lines(size_t n) const;

 private:
  std::string dir_;
  std::string record_;
  std::string release_;
  StandIns stand_ins_;
};

// One record line taken apart.
struct Started {
  std::string program;
  int argc = 0;
  std::string args;
  long pid = 0;
};
Started started(const std::string &line);

// /usr/bin/python3 tests/gui/smtp_json_sink.py, stopped with the object.
class SmtpServer {
 public:
  explicit SmtpServer(const std::string &dir);
  ~SmtpServer();
  SmtpServer(const SmtpServer &) = delete;
  SmtpServer &operator=(const SmtpServer &) = delete;

  // host:port, as the SMTP host option takes it.
  const std::string &address() const { return address_; }
  // The first count mails, parsed (processes events while it waits; fewer
  // after 30 s).
  std::vector<QJsonObject> wait_for(size_t count);
  // The mails so far.
  std::vector<QJsonObject> mails() const;

 private:
  std::string dir_;
  std::string address_;
  QProcess process_;
};

// This process's children that have ended and not been reaped.
std::vector<long> zombie_children();

// A header's value ("" when the mail has none).
QString mail_header(const QJsonObject &mail, const QString &name);

}  // namespace kx7::test
