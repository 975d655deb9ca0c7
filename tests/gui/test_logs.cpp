// The Logs menu: each of the eighteen actions, against kx7sim, with
// stand-in viewers alone on PATH and a real SMTP server on loopback for
// the log mails.
#include <unistd.h>

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "gui_fixture.h"
#include "launch.h"
#include "loopback.h"
#include "logs/device-logs.h"
#include "text.h"
#include "window_programs.h"

namespace kx7::test {
namespace {

namespace fs = std::filesystem;

// One row per log, tying its id to the object names of its View, E-Mail and Clear actions. sub is
// the read sub-command that log_reads counts for that log; it is -1 for the application log, which
// the view test expects to cause no reads at all.
struct LogActions {
  log_id id;
  const char *view, *mail, *clear;
  int sub;  // the read sub-command of a device log
};

// The action names must match the window's object names exactly, since trigger finds them with
// findChild. The mail test also relies on this row order, matching the i-th box and the i-th mail
// to LOGS[i].
const LogActions LOGS[] = {
    {LOG_APPLICATION, "logsApplication_LogViewAction", "logsApplication_LogEmailAction",
     "logsApplication_LogClearAction", -1},
    {LOG_COPY_COMPARE, "logsCopyCompare_LogViewAction", "logsCopyCompare_LogE_MailAction",
     "logsCopyCompare_LogClearAction", 4},
    {LOG_EVENT, "logsEvent_LogViewAction", "logsEvent_LogE_MailAction", "logsEvent_LogClearAction", 3},
    {LOG_WRITE, "logsWrite_LogViewAction", "logsWrite_LogE_MailAction", "logsWrite_LogClearAction", 5},
    {LOG_HOST_ERROR, "logsHost_Error_LogViewAction", "logsHost_Error_LogE_MailAction",
     "logsHost_Error_LogClearAction", 8},
    {LOG_CHANNEL_ERROR, "logsChannel_Error_Lognew_itemAction", "logsChannel_Error_LogE_MailAction",
     "logsChannel_Error_LogClearAction", 7},
};

class Logs : public GuiTest {
 protected:
  // home belongs to the base class, which C++ builds before this member, so its scratch path
  // already exists here.
  Logs() : programs(home.scratch() + "/programs") {}

  // ASSERT_NE inside a void helper ends only this helper, not the test. A missing action is
  // reported, and the test then goes on without triggering anything.
  void trigger(const char *action) {
    QAction *a = window->findChild<QAction *>(QString::fromLatin1(action));
    ASSERT_NE(a, nullptr) << action;
    EXPECT_TRUE(a->isEnabled()) << action;
    a->trigger();
  }
  // Indexes log_file_names by the log id, so it holds for every log in LOGS, the application log
  // included.
  std::string log_path(log_id id) const { return home.logs_dir() + "/" + log_file_names[id]; }
  // The options file as the programs write it.
  void write_options(const std::string &to, const std::string &smtp) const {
    // Every line is KEY= value. FROM is fixed here, and the mail test checks it back as the
    // envelope sender, mail_from.
    write_text_file(home.data_dir() + "/email-opts", "TO= " + to + "\nFROM= kx7@example.com\nSMTP= " + smtp +
                                                         "\nSUBJECT= NA\nINTERVAL_VALUES= 1 0 12 0 0 \n");
  }
  // Only buffer reads carrying this sub-command are counted. For the event log, sub 3, a
  // configuration or array read the window makes meanwhile does not count.
  int log_reads(const std::vector<ReceivedBuffer> &sent, int sub) {
    return static_cast<int>(std::count_if(sent.begin(), sent.end(), [sub](const ReceivedBuffer &b) {
      return b.cmd == CMD_READ_BUFFER && b.sub == sub;
    }));
  }
  // Checks that exactly one box was shown, then returns the most recent one. EXPECT rather than
  // ASSERT lets the text check still run after a count mismatch.
  const gui::Box &only_box() {
    EXPECT_EQ(dialogs.shown.size(), 1u);
    return dialogs.shown.back();
  }

  ProgramStandIns programs;
};

TEST_F(Logs, ViewReadsADeviceLogFromTheUnitThenOpensItsFile) {
  programs.add("emacs");
  KX7Main &w = start();
  // Stopping the LED timer keeps its polling of the unit out of received_since(mark), so each
  // count holds only the reads made by the triggered action.
  w.ledTimer()->stop();
  size_t viewed = 0;
  for (const LogActions &log : LOGS) {
    SCOPED_TRACE(log.view);
    const size_t mark = received_count();
    trigger(log.view);
    const auto sent = received_since(mark);
    if (log.id == LOG_APPLICATION) {
      EXPECT_TRUE(sent.empty()) << "the application log is the host's own file";
    } else {
      EXPECT_GE(log_reads(sent, log.sub), 2) << "the probe and the blocks";
      // rfind with position 0 can only match at the start, so comparing it with 0 is a starts-with
      // check.
      EXPECT_EQ(read_text_file(log_path(log.id)).rfind(std::string("Contents of ") + log_names[log.id], 0), 0u);
    }
    // Each view starts one viewer and adds one line, so after the k-th log there must be k lines
    // in all.
    ASSERT_TRUE(programs.wait_lines(++viewed));
    const Started s = started(programs.lines().back());
    EXPECT_EQ(s.program, "emacs");
    EXPECT_EQ(s.argc, 1);
    EXPECT_EQ(s.args, log_path(log.id));
  }
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Logs, ViewWarnsInsteadOfOpeningAViewer) {
  programs.add("emacs");
  KX7Main &w = start();
  w.ledTimer()->stop();
  const struct {
    const char *name;
    std::function<void()> set_up;
    QString text;
  } cases[] = {
      {"empty buffer", [&] { sim.ctl("log-blocks event empty"); }, "There is no information in Event Log Buffer"},
      {"no answer", [&] { sim.ctl("fault refuse 5 1 only 4 2"); }, "Unable to access KX7 unit."},
      {"file not writable", [&] { fs::create_directory(log_path(LOG_EVENT)); }, "Unable to open log file for writing."},
  };
  // Each case restores the simulator, removes the event log (a directory left by the previous case
  // included) and forgets earlier boxes, so no case inherits another's set-up.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    sim.ctl("reset");
    fs::remove_all(log_path(LOG_EVENT));
    dialogs.shown.clear();
    c.set_up();
    trigger("logsEvent_LogViewAction");
    const gui::Box &box = only_box();
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.caption, w.productName());
    EXPECT_EQ(box.text, c.text);
  }
  // Gives a late viewer start time to appear before checking that none came.
  QTest::qWait(200);
  EXPECT_TRUE(programs.lines().empty());
}

// The first viewer found runs; with none at all the user is told at once.
TEST_F(Logs, ViewerChoiceAndNoViewerAtAll) {
  KX7Main &w = start();
  trigger("logsApplication_LogViewAction");
  const gui::Box &box = only_box();
  EXPECT_EQ(box.caption, w.productName());
  EXPECT_TRUE(box.text.startsWith("Unable to display log file.")) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains("could be started: emacs, kwrite, konqueror, firefox, mozilla, gedit, xdg-open, "
                                "x-terminal-emulator -e less.\n"))
      << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(QString::fromStdString(log_path(LOG_APPLICATION))));
  dialogs.shown.clear();
  // gedit is added first, but kwrite comes earlier in the search order, so kwrite is the one that
  // runs.
  programs.add("gedit");
  programs.add("kwrite");
  trigger("logsApplication_LogViewAction");
  ASSERT_TRUE(programs.wait_lines(1));
  EXPECT_EQ(started(programs.lines()[0]).program, "kwrite");
  EXPECT_TRUE(dialogs.shown.empty());
}

// After the named viewers the desktop's opener, which counts unless it
// fails at once, then the pager in a terminal window.
TEST_F(Logs, AfterTheNamedViewersTheDesktopsOpenerThenAPagerInATerminal) {
  // The space in the file name checks that the whole path reaches the viewer as one argument,
  // which the argument count of 1 confirms.
  const std::string file = home.scratch() + "/kx7 log.txt";
  write_text_file(file, "entries\n");
  const struct {
    const char *name;
    std::function<void()> set_up;
    std::vector<std::string> started;  // program|argument count|arguments, in order
  } cases[] = {
      {"a named viewer first", [&] { programs.add("gedit"); programs.add("xdg-open"); }, {"gedit|1|" + file}},
      {"the opener", [&] { programs.add("xdg-open"); programs.add("x-terminal-emulator"); }, {"xdg-open|1|" + file}},
      {"an opener that fails",
       [&] {
         programs.add("xdg-open", false, 3);
         programs.add("x-terminal-emulator");
       },
       {"xdg-open|1|" + file, "x-terminal-emulator|3|-e less " + file}},
      {"no opener", [&] { programs.add("x-terminal-emulator"); }, {"x-terminal-emulator|3|-e less " + file}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home.scratch() + "/programs");
    fs::create_directories(home.scratch() + "/programs/bin");
    c.set_up();
    EXPECT_EQ(gui::display_text_file_gui(QString::fromStdString(file)), 0);
    ASSERT_TRUE(programs.wait_lines(c.started.size()));
    QTest::qWait(100);  // room for a start that must not come
    std::vector<std::string> got;
    for (const std::string &line : programs.lines()) got.push_back(line.substr(0, line.rfind('|')));
    EXPECT_EQ(got, c.started);
  }
  // An opener that is still at work after its wait has shown the file.
  fs::remove_all(home.scratch() + "/programs");
  fs::create_directories(home.scratch() + "/programs/bin");
  programs.add("xdg-open", true);
  programs.add("x-terminal-emulator");
  EXPECT_EQ(gui::display_text_file_gui(QString::fromStdString(file)), 0);
  // After the release the opener ends and writes its second line. The test waits for that line,
  // then checks that no terminal followed it.
  programs.release();
  ASSERT_TRUE(programs.wait_lines(2));
  QTest::qWait(100);
  const std::vector<std::string> lines = programs.lines();
  EXPECT_EQ(started(lines.back()).program, "xdg-open");
  EXPECT_EQ(lines.size(), 2u) << "no terminal";
  // The ended opener must not be left as an unreaped child of the test process.
  EXPECT_TRUE(zombie_children().empty());
}

// The viewer gets an absolute path, so a name never reads as its option;
// no name at all starts nothing.
TEST_F(Logs, TheViewerNeverTakesTheFileForAnOption) {
  programs.add("emacs");
  // "-f" is relative, so it is resolved against the current directory. The viewer gets a path
  // starting with '/', which no program can take for an option.
  EXPECT_EQ(gui::display_text_file_gui(QStringLiteral("-f")), 0);
  ASSERT_TRUE(programs.wait_lines(1));
  EXPECT_EQ(started(programs.lines()[0]).args, fs::current_path().string() + "/-f");
  // An empty name returns -1 and starts nothing, so the line count stays at the one from the first
  // call.
  EXPECT_EQ(gui::display_text_file_gui(QString()), -1);
  QTest::qWait(200);
  EXPECT_EQ(programs.lines().size(), 1u);
}

// The window does not wait for the viewer, which is not its child either:
// nothing is left to reap when it ends.
TEST_F(Logs, TheViewerRunsOnItsOwn) {
  // Held, so the viewer is still alive while its parent is checked.
  programs.add("emacs", true);
  start();
  trigger("logsApplication_LogViewAction");
  ASSERT_TRUE(programs.wait_lines(1)) << "the viewer did not start";
  const Started running = started(programs.lines()[0]);
  EXPECT_EQ(running.program, "running");
  // The PPid line of the viewer's /proc status must not name this process, which shows the viewer
  // was not started as its direct child.
  const std::string status = read_text_file("/proc/" + std::to_string(running.pid) + "/status");
  EXPECT_EQ(status.find("\nPPid:\t" + std::to_string(getpid()) + "\n"), std::string::npos) << status;
  programs.release();
  EXPECT_TRUE(programs.wait_lines(2));
}

// Cancel must leave the old contents in place, and Ok must replace them with a line starting "Log
// Cleared at".
TEST_F(Logs, ClearAsksThenReplacesTheFile) {
  KX7Main &w = start();
  w.ledTimer()->stop();
  for (const LogActions &log : LOGS) {
    SCOPED_TRACE(log.clear);
    write_text_file(log_path(log.id), "old entries\n");
    // Clearing the box list each round leaves only the last log's two questions by the time the
    // loop ends.
    dialogs.shown.clear();
    dialogs.answers = {press(QMessageBox::Cancel)};
    trigger(log.clear);
    EXPECT_EQ(read_text_file(log_path(log.id)), "old entries\n");
    const gui::Box &box = only_box();
    EXPECT_EQ(box.caption, "Clear Log");
    EXPECT_EQ(box.text, QStringLiteral("Are you sure you want to clear the log file \"%1\"?")
                            .arg(QString::fromLatin1(log_file_names[log.id])));
    EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.default_button, QMessageBox::Cancel);
    EXPECT_EQ(box.escape_button, QMessageBox::NoButton);
    const size_t mark = received_count();
    dialogs.answers = {press(QMessageBox::Ok)};
    trigger(log.clear);
    EXPECT_EQ(read_text_file(log_path(log.id)).rfind("Log Cleared at ", 0), 0u);
    EXPECT_TRUE(received_since(mark).empty()) << "clearing sends nothing to the unit";
  }
  EXPECT_EQ(dialogs.shown.size(), 2u) << "nothing but the two questions";
}

TEST_F(Logs, AClearThatCannotWriteSaysSo) {
  KX7Main &w = start();
  // A directory at the Write log's path makes the file impossible to open for writing. Ok is
  // pressed, so the error shows as the second box.
  fs::create_directory(log_path(LOG_WRITE));
  dialogs.answers = {press(QMessageBox::Ok)};
  trigger("logsWrite_LogClearAction");
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].caption, w.productName());
  EXPECT_EQ(dialogs.shown[1].text, "Unable to open log file for writing.");
}

// The server stores what it receives in the mails directory, and the options point the programs at
// its address.
TEST_F(Logs, EachLogIsMailedAsItsFileStands) {
  SmtpServer server(home.scratch() + "/mails");
  write_options("ops@example.com", server.address());
  KX7Main &w = start();
  for (const LogActions &log : LOGS) {
    // Each file is written just before its mail is triggered. The expected body is the file as it
    // stands, after a leading newline.
    write_text_file(log_path(log.id), std::string("first line of ") + log_file_names[log.id] + "\nsecond line\n");
    dialogs.answers = {press(QMessageBox::Ok)};
    trigger(log.mail);
  }
  ASSERT_EQ(dialogs.shown.size(), std::size(LOGS)) << "the questions only";
  const std::vector<QJsonObject> mails = server.wait_for(std::size(LOGS));
  ASSERT_EQ(mails.size(), std::size(LOGS));
  for (size_t i = 0; i < std::size(LOGS); ++i) {
    const QString name = QString::fromLatin1(log_file_names[LOGS[i].id]);
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(dialogs.shown[i].caption, w.productName());
    EXPECT_EQ(dialogs.shown[i].text, "Send log file \"" + name + "\" to \"ops@example.com\"?");
    EXPECT_EQ(dialogs.shown[i].default_button, QMessageBox::Cancel);
    const QJsonObject &m = mails[i];
    EXPECT_EQ(m["mail_from"].toString(), "kx7@example.com");
    EXPECT_EQ(m["rcpt_tos"].toArray().toVariantList(), QVariantList{"ops@example.com"});
    EXPECT_EQ(mail_header(m, "To"), "ops@example.com");
    EXPECT_EQ(mail_header(m, "Subject"), "Contents of log file \"" + name + "\"");
    EXPECT_EQ(m["body"].toString(), "\nfirst line of " + name + "\nsecond line\n");
  }
  EXPECT_EQ(home.app_log().find("Email error"), std::string::npos) << home.app_log();
}

// An empty caption in a case stands for the product name. Cases with asked false fail before the
// send question, so they show a single box.
TEST_F(Logs, MailFailuresAreWordedAndLogged) {
  const std::string product = start().productName().toStdString();
  const struct {
    const char *name;
    std::function<void()> set_up;
    bool asked;
    QMessageBox::Icon icon;
    QString caption, text;
    std::string logged;
  } cases[] = {
      {"never viewed", [] {}, true, QMessageBox::Warning, "", "Unable to locate log file",
       "Unable to locate log file"},
      {"unreadable", [this] { fs::create_directory(log_path(LOG_EVENT)); }, true, QMessageBox::Critical, "",
       "Unable to open log file", "Unable to open log file"},
      {"server refuses the connection",
       [this] {
         write_text_file(log_path(LOG_EVENT), "x\n");
         const LoopbackPort closed(LoopbackPort::Mode::closed);
         write_options("ops@example.com", closed.host());
       },
       true, QMessageBox::Critical, "Email Error", "Unable to connect to server.", ""},
      {"address refused", [this] {
         write_text_file(log_path(LOG_EVENT), "x\n");
         write_options("ops @example.com", "127.0.0.1:1");
       },
       true, QMessageBox::Critical, "Email Error", "Unable to send e-mail.", ""},
      {"options unreadable", [this] {
         // A directory in place of the options file cannot be read as one, and that failure comes
         // before any question.
         fs::remove(home.data_dir() + "/email-opts");
         fs::create_directory(home.data_dir() + "/email-opts");
       }, false,
       QMessageBox::Warning, "Email Options", "Unable to load Email Options.", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(log_path(LOG_EVENT));
    fs::remove_all(home.data_dir() + "/email-opts");
    write_options("ops@example.com", "127.0.0.1:1");
    c.set_up();
    dialogs.shown.clear();
    if (c.asked) dialogs.answers = {press(QMessageBox::Ok)};
    const std::string log_before = home.app_log();
    trigger("logsEvent_LogE_MailAction");
    ASSERT_EQ(dialogs.shown.size(), c.asked ? 2u : 1u);
    const gui::Box &box = dialogs.shown.back();
    EXPECT_EQ(box.icon, c.icon);
    EXPECT_EQ(box.caption, c.caption.isEmpty() ? QString::fromStdString(product) : c.caption);
    EXPECT_TRUE(box.text.startsWith(c.text)) << box.text.toStdString();
    // Only the text this trigger appended to the application log is checked, and only for cases
    // that name a logged line.
    const std::string added = home.app_log().substr(log_before.size());
    if (!c.logged.empty()) {
      EXPECT_NE(added.find(product + ": " + c.logged), std::string::npos) << added;
    }
  }
  // Cancel sends nothing.
  fs::remove_all(home.data_dir() + "/email-opts");
  // A real server is listening, so a mail sent after Cancel would arrive within the wait.
  SmtpServer server(home.scratch() + "/mails");
  write_options("ops@example.com", server.address());
  dialogs.answers = {press(QMessageBox::Cancel)};
  trigger("logsEvent_LogE_MailAction");
  QTest::qWait(300);
  EXPECT_TRUE(server.mails().empty());
}

}  // namespace
}  // namespace kx7::test
