// The Logs menu's entries and what each does.
#include "logs-menu.h"

#include <QAction>
#include <QMenu>
#include <tuple>

#include "app/app-log.h"
#include "form.h"
#include "launch.h"
#include "mail-wait.h"
#include "mail/email-opts.h"
#include "mail/log-mail.h"

namespace kx7::gui {

namespace {

// The id indexes log_file_names directly, so every caller checks valid_log_id before calling this.
QString file_name(log_id id) { return QString::fromLatin1(log_file_names[id]); }

// How a failed log mail is told: the box (core writes the application-log
// line).
struct MailFailure {
  // Compared with the result that wait_for_mail returns. A result listed in no row, 0 among them,
  // shows no box and writes no line.
  int result;
  QMessageBox::Icon icon;
  bool email_caption;  // "Email Error", else the product name
  const char *text;
};

// sendLogInEmail scans every row rather than stopping at the first match, so a result listed twice
// would show two boxes.
constexpr MailFailure MAIL_FAILURES[] = {
    {LOG_MAIL_NO_OPTIONS, QMessageBox::Warning, false, "Unable to read email options"},
    {EMAIL_CONNECT_FAILED, QMessageBox::Critical, true, "Unable to connect to server."},
    {EMAIL_SEND_FAILED, QMessageBox::Critical, true, "Unable to send e-mail."},
    {LOG_MAIL_NO_FILE, QMessageBox::Warning, false, "Unable to locate log file"},
    {LOG_MAIL_NO_MEMORY, QMessageBox::Critical, false, "Unable to allocate sufficient memory to send log file"},
    {LOG_MAIL_UNREADABLE, QMessageBox::Critical, false, "Unable to open log file"},
};

}  // namespace

// Parenting to the window makes Qt delete this object along with it. host_ is a reference, so the
// host must outlive the menu.
LogsMenu::LogsMenu(PageHost &host, QWidget *window) : QObject(window), host_(host), window_(window) {}

void LogsMenu::build(QMenu *logs) {
  struct LogMenu {
    log_id id;
    const char *title;
    const char *view, *mail, *clear;  // the entries' object names
  };
  // Each object name is a slot name declared on KX7Main with "_activated" removed.
  static const LogMenu menus[] = {
      {LOG_APPLICATION, "Application Log", "logsApplication_LogViewAction", "logsApplication_LogEmailAction",
       "logsApplication_LogClearAction"},
      {LOG_COPY_COMPARE, "Copy/Compare Log", "logsCopyCompare_LogViewAction", "logsCopyCompare_LogE_MailAction",
       "logsCopyCompare_LogClearAction"},
      {LOG_EVENT, "Event Log", "logsEvent_LogViewAction", "logsEvent_LogE_MailAction", "logsEvent_LogClearAction"},
      {LOG_WRITE, "Write Log", "logsWrite_LogViewAction", "logsWrite_LogE_MailAction", "logsWrite_LogClearAction"},
      {LOG_HOST_ERROR, "Host Error Log", "logsHost_Error_LogViewAction", "logsHost_Error_LogE_MailAction",
       "logsHost_Error_LogClearAction"},
      {LOG_CHANNEL_ERROR, "Channel Error Log", "logsChannel_Error_Lognew_itemAction",
       "logsChannel_Error_LogE_MailAction", "logsChannel_Error_LogClearAction"},
  };
  for (const LogMenu &m : menus) {
    QMenu *sub = logs->addMenu(QString::fromLatin1(m.title));
    // Three entries for each of six logs make the eighteen actions.
    const std::tuple<const char *, const char *, log_action> entries[] = {
        {m.view, "View", log_action::view},
        {m.mail, "E-Mail", log_action::mail},
        {m.clear, "Clear", log_action::clear}};
    for (const auto &[name, text, action] : entries) {
      // The actions are owned by the top Logs menu, not by the submenu they are shown in.
      QAction *a = named(new QAction(QString::fromLatin1(text), logs), name);
      sub->addAction(a);
      // The id and the action are captured by value for each entry. Because this object is the
      // connection's context, the connection ends when the object is destroyed.
      connect(a, &QAction::triggered, this, [this, id = m.id, action] { run(id, action); });
    }
  }
}

void LogsMenu::run(log_id id, log_action action) {
  // All three enumerators are handled; any other value falls through and does nothing.
  switch (action) {
    case log_action::view:
      showLog(id);
      return;
    case log_action::mail:
      sendLogInEmail(id);
      return;
    case log_action::clear:
      clearOneLog(id);
      return;
  }
}

void LogsMenu::showLog(log_id id) {
  if (!valid_log_id(id)) return;
  // The application log is opened as it is. Any other log is first fetched from the unit by
  // get_kx7_log, and three of its results each stop with their own warning; any other result goes
  // on to the viewer.
  if (id != LOG_APPLICATION) {
    const int result = get_kx7_log(host_.record(), id);
    if (result == -1) return host_.warn(host_.productName(), QStringLiteral("Unable to access KX7 unit."));
    if (result == LOG_FILE_UNWRITABLE)
      return host_.warn(host_.productName(), QStringLiteral("Unable to open log file for writing."));
    if (result == LOG_EMPTY)
      return host_.warn(host_.productName(),
                        QStringLiteral("There is no information in ") + QString::fromLatin1(log_names[id]));
  }
  // The viewer runs on its own; none at all is said at once.
  const QString path = QString::fromStdString(log_file_path(id));
  // A nonzero result means no viewer could be started, so the message lists those tried and gives
  // the path, letting the user open the file by hand.
  if (display_text_file_gui(path) != 0)
    host_.warn(host_.productName(),
               QStringLiteral("Unable to display log file.\n\nNone of these programs could be started: ") +
                   text_viewers_tried().join(QStringLiteral(", ")) + QStringLiteral(".\nThe log is in ") + path);
}

// The file is truncated only after the question; a file that cannot be
// written is said to be so rather than left looking cleared.
void LogsMenu::clearOneLog(log_id id) {
  if (!valid_log_id(id)) return;
  const Button answer =
      host_.ask({QMessageBox::Question, QStringLiteral("Clear Log"),
           QStringLiteral("Are you sure you want to clear the log file \"") + file_name(id) + QStringLiteral("\"?"),
           QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
  // Cancel is the default button, and closing the box also gives something other than Ok, so only
  // an explicit Ok clears the log.
  if (answer != QMessageBox::Ok) return;
  if (clear_log(id) != 0) host_.warn(host_.productName(), QStringLiteral("Unable to open log file for writing."));
}

void LogsMenu::sendLogInEmail(log_id id) {
  if (!valid_log_id(id)) return;
  _email_opts opts;
  // A negative result from loading stops before the question is asked, since the question shows
  // opts.to_addr.
  if (load_email_options(&opts) < 0)
    return host_.warn(QStringLiteral("Email Options"), QStringLiteral("Unable to load Email Options."));
  const Button answer = host_.ask({QMessageBox::Question, host_.productName(),
                             QStringLiteral("Send log file \"") + file_name(id) + QStringLiteral("\" to \"") +
                                 QString::fromUtf8(opts.to_addr) + QStringLiteral("\"?"),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
  if (answer != QMessageBox::Ok) return;
  email_sending sending;
  // The start's own result is handed on to wait_for_mail, which returns it as it is when no child
  // was started.
  const int started = start_log_email(id, &sending);
  const std::optional<int> result = wait_for_mail(window_, started, sending);
  // nullopt means the program is ending: the child has already been stopped, so nothing more is
  // shown.
  if (!result) return;
  for (const MailFailure &f : MAIL_FAILURES) {
    if (f.result != *result) continue;
    write_log_mail_failure(host_.productName().toLatin1().constData(), *result);
    const QString text = QString::fromLatin1(f.text);
    // The answer is ignored, since the box offers only Ok. Failures with the "Email Error" caption
    // get the last mail error appended below the text.
    host_.ask({f.icon, f.email_caption ? QStringLiteral("Email Error") : host_.productName(),
         f.email_caption ? with_mail_reason(text) : text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
  }
}

}  // namespace kx7::gui
