// The frame's Logs menu: view, mail and clear each of the six logs, and
// the e-mail menu entries that open the e-mail page and send the test mail.
#include <QAction>
#include <QMenu>
#include <QStackedWidget>

#include "app/app-log.h"
#include "email-page.h"
#include "form.h"
#include "kx7main.h"
#include "launch.h"
#include "mail-wait.h"
#include "mail/email-opts.h"
#include "mail/log-mail.h"

namespace kx7::gui {

namespace {

// Indexes log_file_names directly by id, so callers check valid_log_id before calling it.
QString file_name(log_id id) { return QString::fromLatin1(log_file_names[id]); }

// How a failed log mail is told: the application-log line (none for the
// sending path's own failures, which it logs itself) and the box.
struct MailFailure {
  int result;
  // When nullptr, no application-log line is written for this result.
  const char *logged;
  QMessageBox::Icon icon;
  // Email-captioned boxes also have their text passed through with_mail_reason before showing.
  bool email_caption;  // "Email Error", else the product name
  const char *text;
};

// Matched by equality against the mail result; a result not listed here, success included, ends
// the send with no box and no log line.
constexpr MailFailure MAIL_FAILURES[] = {
    {LOG_MAIL_NO_OPTIONS, "Unable to read email options for sending log", QMessageBox::Warning, false,
     "Unable to read email options"},
    {EMAIL_CONNECT_FAILED, nullptr, QMessageBox::Critical, true, "Unable to connect to server."},
    {EMAIL_SEND_FAILED, nullptr, QMessageBox::Critical, true, "Unable to send e-mail."},
    {LOG_MAIL_NO_FILE, "Unable to locate log file", QMessageBox::Warning, false, "Unable to locate log file"},
    {LOG_MAIL_NO_MEMORY, "Unable to allocate sufficient memory to send log file", QMessageBox::Critical, false,
     "Unable to allocate sufficient memory to send log file"},
    {LOG_MAIL_UNREADABLE, "Unable to open log file", QMessageBox::Critical, false, "Unable to open log file"},
};

}  // namespace

// Builds one submenu per log, in table order, each holding View, E-Mail and Clear actions whose
// triggered signals go straight to the member slots in the table.
void KX7Main::buildLogsMenu() {
  using Slot = void (KX7Main::*)();
  struct Entry {
    const char *name;
    Slot slot;
  };
  struct LogMenu {
    const char *title;
    Entry view, mail, clear;
  };
  // Static so the table is built once; each row gives a submenu title and the object name and slot
  // for each of its three actions.
  static const LogMenu logs[] = {
      {"Application Log",
       {"logsApplication_LogViewAction", &KX7Main::logsApplication_LogViewAction_activated},
       {"logsApplication_LogEmailAction", &KX7Main::logsApplication_LogEmailAction_activated},
       {"logsApplication_LogClearAction", &KX7Main::logsApplication_LogClearAction_activated}},
      {"Copy/Compare Log",
       {"logsCopyCompare_LogViewAction", &KX7Main::logsCopyCompare_LogViewAction_activated},
       {"logsCopyCompare_LogE_MailAction", &KX7Main::logsCopyCompare_LogE_MailAction_activated},
       {"logsCopyCompare_LogClearAction", &KX7Main::logsCopyCompare_LogClearAction_activated}},
      {"Event Log",
       {"logsEvent_LogViewAction", &KX7Main::logsEvent_LogViewAction_activated},
       {"logsEvent_LogE_MailAction", &KX7Main::logsEvent_LogE_MailAction_activated},
       {"logsEvent_LogClearAction", &KX7Main::logsEvent_LogClearAction_activated}},
      {"Write Log",
       {"logsWrite_LogViewAction", &KX7Main::logsWrite_LogViewAction_activated},
       {"logsWrite_LogE_MailAction", &KX7Main::logsWrite_LogE_MailAction_activated},
       {"logsWrite_LogClearAction", &KX7Main::logsWrite_LogClearAction_activated}},
      {"Host Error Log",
       {"logsHost_Error_LogViewAction", &KX7Main::logsHost_Error_LogViewAction_activated},
       {"logsHost_Error_LogE_MailAction", &KX7Main::logsHost_Error_LogE_MailAction_activated},
       {"logsHost_Error_LogClearAction", &KX7Main::logsHost_Error_LogClearAction_activated}},
      {"Channel Error Log",
       {"logsChannel_Error_Lognew_itemAction", &KX7Main::logsChannel_Error_Lognew_itemAction_activated},
       {"logsChannel_Error_LogE_MailAction", &KX7Main::logsChannel_Error_LogE_MailAction_activated},
       {"logsChannel_Error_LogClearAction", &KX7Main::logsChannel_Error_LogClearAction_activated}},
  };
  for (const LogMenu &log : logs) {
    QMenu *sub = logsMenu->addMenu(QString::fromLatin1(log.title));
    // Pairs each entry with its menu words, which also fixes the order of the three actions in
    // every submenu.
    for (const auto &[entry, text] : {std::pair{log.view, "View"}, {log.mail, "E-Mail"}, {log.clear, "Clear"}}) {
      QAction *a = named(new QAction(QString::fromLatin1(text), this), entry.name);
      sub->addAction(a);
      // triggered carries a bool that Qt drops, since the slot takes no arguments.
      connect(a, &QAction::triggered, this, entry.slot);
    }
  }
}

// An invalid id returns with no message.
void KX7Main::showLog(log_id id) {
  if (!valid_log_id(id)) return;
  // The application log is already a local file; every other log is first fetched from the unit
  // into its file, and each failure warns and returns before any viewer starts.
  if (id != LOG_APPLICATION) {
    const int result = get_kx7_log(&record_, id);
    if (result == -1) return warn(product_name_, QStringLiteral("Unable to access KX7 unit."));
    if (result == LOG_FILE_UNWRITABLE)
      return warn(product_name_, QStringLiteral("Unable to open log file for writing."));
    if (result == LOG_EMPTY)
      return warn(product_name_, QStringLiteral("There is no information in ") + QString::fromLatin1(log_names[id]));
  }
  // The viewer runs on its own; none at all is said at once.
  const QString path = QString::fromStdString(log_file_path(id));
  // A nonzero result means no viewer could be started, so the box lists the programs tried and the
  // log's path for opening it by hand.
  if (display_text_file_gui(path) != 0)
    warn(product_name_, QStringLiteral("Unable to display log file.\n\nNone of these programs could be started: ") +
                            text_viewers_tried().join(QStringLiteral(", ")) + QStringLiteral(".\nThe log is in ") + path);
}

// The file is truncated only after the question; a file that cannot be
// written is said to be so rather than left looking cleared.
void KX7Main::clearOneLog(log_id id) {
  if (!valid_log_id(id)) return;
  const Button answer =
      ask({QMessageBox::Question, QStringLiteral("Clear Log"),
           QStringLiteral("Are you sure you want to clear the log file \"") + file_name(id) + QStringLiteral("\"?"),
           QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
  // Cancel is the default button, so any answer other than Ok, closing the box included, leaves
  // the file as it is.
  if (answer != QMessageBox::Ok) return;
  if (clear_log(id) != 0) warn(product_name_, QStringLiteral("Unable to open log file for writing."));
}

void KX7Main::sendLogInEmail(log_id id) {
  if (!valid_log_id(id)) return;
  // Loaded before the question because the question names the recipient address from these
  // options.
  _email_opts opts;
  if (load_email_options(&opts) < 0)
    return warn(QStringLiteral("Email Options"), QStringLiteral("Unable to load Email Options."));
  const Button answer = ask({QMessageBox::Question, product_name_,
                             QStringLiteral("Send log file \"") + file_name(id) + QStringLiteral("\" to \"") +
                                 QString::fromUtf8(opts.to_addr) + QStringLiteral("\"?"),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
  // Nothing is sent until the user answers Ok.
  if (answer != QMessageBox::Ok) return;
  email_sending sending;
  const int started = start_log_email(id, &sending);
  // wait_for_mail takes the start result and the sending state; an empty result returns without
  // any box.
  const std::optional<int> result = wait_for_mail(this, started, sending);
  if (!result) return;
  // Walks every table entry, so each entry whose result matches is both logged, when it has a log
  // line, and shown.
  for (const MailFailure &f : MAIL_FAILURES) {
    if (f.result != *result) continue;
    // The application-log line is written under the product name.
    if (f.logged != nullptr) write_kx7_app_log(product_name_.toLatin1().constData(), f.logged);
    const QString text = QString::fromLatin1(f.text);
    ask({f.icon, f.email_caption ? QStringLiteral("Email Error") : product_name_,
         f.email_caption ? with_mail_reason(text) : text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
  }
}

void KX7Main::toolsE_MailConfigureAction_activated() {
  // The e-mail page is shown only when its options load; otherwise the current view stays as it
  // is.
  if (email_page_->loadOptions()) setView(page::email);
}

void KX7Main::toolsE_MailSend_TestMessageAction_activated() { sendTestEmail(); }

// Tells the e-mail page whether it is the page now on show, judged by the last view setView
// recorded.
void KX7Main::sendTestEmail() { email_page_->sendTestEmail(last_stack_ == static_cast<int>(page::email)); }

}  // namespace kx7::gui
