/*
 * Builds the e-mail options page and moves the options between its widgets and the options file.
 * loadOptions fills the widgets through showOptions, and pageOptions reads them back into a record
 * that saveOptions writes or sendTestEmail mails with. The two radio slots and the interval slot
 * keep the enabled states consistent: the interval list is only usable in interval mode, and the
 * time only when Daily is chosen.
 */
#include "email-page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <cstdio>
#include <iterator>

#include "app/app-log.h"
#include "form.h"
#include "mail-wait.h"
#include "mail/email-report.h"

namespace kx7::gui {

namespace {

constexpr const char *SAVE_CAPTION = "Save Email Options";
constexpr const char *SAVE_FAILED = "Unable to save options";
// The daily time as the console shows it, seconds included.
constexpr const char *TIME_FORMAT = "h:mm:ss AP";

// At most the bytes a field of the file holds, never half a character.
void copy_text(char *field, const QString &text) {
  QByteArray bytes = text.toUtf8();
  // Cuts by bytes, not characters. If the limit falls inside a multi-byte character, the cut steps
  // back over the continuation bytes (10xxxxxx) to that character's first byte, so the whole
  // character is dropped. For example, a two-byte "é" straddling the limit loses both bytes.
  if (bytes.size() > EMAIL_TEXT_MAX) {
    qsizetype cut = EMAIL_TEXT_MAX;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    bytes.truncate(cut);
  }
  // The field must hold EMAIL_TEXT_MAX + 1 bytes: at most EMAIL_TEXT_MAX text bytes plus the
  // terminator.
  std::snprintf(field, EMAIL_TEXT_MAX + 1, "%s", bytes.constData());
}

// Read as UTF-8, the same encoding copy_text writes.
QString text_of(const char *field) { return QString::fromUtf8(field); }

}  // namespace

EmailPage::EmailPage(PageHost &host, QWidget *parent) : QWidget(parent), host_(host) {
  setObjectName(QStringLiteral("WStackPage_5"));
  header(this, QStringLiteral("E-Mail Configuration Setup"));
  buildFields();
  buildSchedule();
  TestEmailButton = named(new QPushButton(QStringLiteral("Send\nTest\nEmail"), this), "TestEmailButton");
  TestEmailButton->setGeometry(410, 170, 90, 70);
  TestEmailButton->setAccessibleName(QStringLiteral("Send Test Email"));
  TestEmailButton->setToolTip(QStringLiteral("Mails the unit's status to the address above, saved or not"));
  connect(TestEmailButton, &QPushButton::clicked, this, &EmailPage::TestEmailButton_clicked);
  // The four addresses first, then the schedule, then the test.
  QWidget *const chain[] = {lineEditToEmailAddress,          lineEditFromEmailAddress,
                            lineEditSMTPHost,                lineEditEmailSubject,
                            radioButtonSendEmailOnceAfterFailure, radioButtonSendEmailAtIntervals,
                            comboBoxEmailInterval,           timeEditEmailTime,
                            TestEmailButton};
  // setTabOrder links each widget to the next, so the nine widgets make eight links. Every widget
  // must already exist, which is why this runs after buildFields, buildSchedule and the button.
  for (size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);
}

void EmailPage::buildFields() {
  // Each row pairs the member to fill with its object name and label text. Rows start at y 34 and
  // step 28, giving 34, 62, 90 and 118.
  const std::pair<QLineEdit **, std::pair<const char *, const char *>> lines[] = {
      {&lineEditToEmailAddress, {"lineEditToEmailAddress", "E-Mail Address to:"}},
      {&lineEditFromEmailAddress, {"lineEditFromEmailAddress", "E-Mail Address from:"}},
      {&lineEditSMTPHost, {"lineEditSMTPHost", "SMTP Host:"}},
      {&lineEditEmailSubject, {"lineEditEmailSubject", "E-Mail Subject:"}}};
  int y = 34;
  for (const auto &[edit, text] : lines) {
    *edit = field_row(this, new QLineEdit(this), text.first, QString::fromLatin1(text.second), y, 240);
    (*edit)->setMaxLength(EMAIL_TEXT_MAX);
    y += 28;
  }
  lineEditSMTPHost->setToolTip(QStringLiteral("host or host:port"));
}

void EmailPage::buildSchedule() {
  auto *group = new QGroupBox(QStringLiteral("E-Mail Interval"), this);
  group->setGeometry(12, 150, 380, 120);
  radioButtonSendEmailOnceAfterFailure = named(
      new QRadioButton(QStringLiteral("Only After Drive Failure"), group), "radioButtonSendEmailOnceAfterFailure");
  radioButtonSendEmailOnceAfterFailure->setGeometry(10, 22, 300, 22);
  radioButtonSendEmailAtIntervals = named(
      new QRadioButton(QStringLiteral("After Drive Failure and at Intervals"), group), "radioButtonSendEmailAtIntervals");
  radioButtonSendEmailAtIntervals->setGeometry(10, 46, 300, 22);
  comboBoxEmailInterval = named(new QComboBox(group), "comboBoxEmailInterval");
  // Seven entries, index 0 to 6. Daily is last, which comboBoxEmailInterval_activated relies on.
  comboBoxEmailInterval->addItems({QStringLiteral("Disabled"), QStringLiteral("Every 1 Hour"),
                                   QStringLiteral("Every 2 Hours"), QStringLiteral("Every 3 Hours"),
                                   QStringLiteral("Every 6 Hours"), QStringLiteral("Every 12 Hours"),
                                   QStringLiteral("Daily")});
  comboBoxEmailInterval->setGeometry(30, 74, 150, 24);
  comboBoxEmailInterval->setAccessibleName(QStringLiteral("E-Mail Interval"));
  timeEditEmailTime = named(new QTimeEdit(group), "timeEditEmailTime");
  timeEditEmailTime->setDisplayFormat(QString::fromLatin1(TIME_FORMAT));
  timeEditEmailTime->setGeometry(190, 74, 130, 24);
  timeEditEmailTime->setAccessibleName(QStringLiteral("Daily time"));
  timeEditEmailTime->setToolTip(QStringLiteral("The time of the daily mail"));
  // Arrow keys move between the two buttons and check them as a click does.
  connect(radioButtonSendEmailOnceAfterFailure, &QRadioButton::toggled, this, [this](bool on) {
    if (on) radioButtonSendEmailOnceAfterFailure_clicked();
  });
  connect(radioButtonSendEmailAtIntervals, &QRadioButton::toggled, this, [this](bool on) {
    if (on) radioButtonSendEmailAtIntervals_clicked();
  });
  // activated fires only on a user's choice, not on setCurrentIndex, so code that changes the
  // index calls the slot itself.
  connect(comboBoxEmailInterval, &QComboBox::activated, this, &EmailPage::comboBoxEmailInterval_activated);
}

void EmailPage::radioButtonSendEmailOnceAfterFailure_clicked() {
  radioButtonSendEmailOnceAfterFailure->setChecked(true);
  radioButtonSendEmailAtIntervals->setChecked(false);
  // In once-only mode both schedule widgets are disabled and the interval is reset, so the saved
  // record carries INTERVAL_DISABLED.
  comboBoxEmailInterval->setEnabled(false);
  timeEditEmailTime->setEnabled(false);
  comboBoxEmailInterval->setCurrentIndex(INTERVAL_DISABLED);
}

void EmailPage::radioButtonSendEmailAtIntervals_clicked() {
  radioButtonSendEmailAtIntervals->setChecked(true);
  radioButtonSendEmailOnceAfterFailure->setChecked(false);
  comboBoxEmailInterval->setEnabled(true);
  // Re-applies the time's enabled state for the current interval, since re-enabling the list emits
  // no activated.
  comboBoxEmailInterval_activated(comboBoxEmailInterval->currentIndex());
}

// The time keeps its value while disabled: it is saved all the same.
void EmailPage::comboBoxEmailInterval_activated(int index) {
  // count() - 1 is the last entry, Daily: with seven entries only index 6 enables the time.
  timeEditEmailTime->setEnabled(index == comboBoxEmailInterval->count() - 1);
}

void EmailPage::open() {
  // The page is shown only when the file loaded; otherwise loadOptions has already warned.
  if (loadOptions()) host_.setView(page::email);
}

bool EmailPage::loadOptions() {
  _email_opts opts;
  // Only -1 is treated as a failed load here; the widgets then keep what they held.
  if (load_email_options(&opts) == -1) {
    host_.warn(QStringLiteral("Loading Email Options"), QStringLiteral("Error loading email options"));
    return false;
  }
  showOptions(opts);
  return true;
}

// A value out of its range (a file written by hand) shows as the nearest
// that means the same: an unknown interval sends nothing, as Disabled.
void EmailPage::showOptions(const _email_opts &opts) {
  lineEditToEmailAddress->setText(text_of(opts.to_addr));
  lineEditFromEmailAddress->setText(text_of(opts.from_addr));
  lineEditSMTPHost->setText(text_of(opts.smtp_host));
  lineEditEmailSubject->setText(text_of(opts.subject));
  // Example: interval_index 9 from a hand-edited file shows as Disabled.
  const bool listed = opts.interval_index >= INTERVAL_DISABLED && opts.interval_index <= INTERVAL_MAX;
  comboBoxEmailInterval->setCurrentIndex(listed ? opts.interval_index : INTERVAL_DISABLED);
  const QTime daily(opts.daily_hour, opts.daily_min, opts.daily_sec);
  // QTime rejects out-of-range parts: daily_hour 25 is invalid and shows as DEFAULT_DAILY_HOUR:00.
  timeEditEmailTime->setTime(daily.isValid() ? daily : QTime(DEFAULT_DAILY_HOUR, 0));
  // Runs after the interval and time are set, so the slot bases its enabled states on them, and
  // once-only mode can override the interval. once_only counts only when it is exactly 1; any
  // other value selects interval mode.
  if (opts.once_only == 1)
    radioButtonSendEmailOnceAfterFailure_clicked();
  else
    radioButtonSendEmailAtIntervals_clicked();
}

_email_opts EmailPage::pageOptions() const {
  _email_opts opts;
  // Starts from a cleared record, so fields not set below hold what clear_email_options gives
  // them.
  clear_email_options(&opts);
  copy_text(opts.to_addr, lineEditToEmailAddress->text());
  copy_text(opts.from_addr, lineEditFromEmailAddress->text());
  copy_text(opts.smtp_host, lineEditSMTPHost->text());
  copy_text(opts.subject, lineEditEmailSubject->text());
  opts.once_only = radioButtonSendEmailOnceAfterFailure->isChecked() ? 1 : 0;
  // Saved in both modes; in once-only mode the slot has already set it to INTERVAL_DISABLED.
  opts.interval_index = comboBoxEmailInterval->currentIndex();
  const QTime daily = timeEditEmailTime->time();
  opts.daily_hour = daily.hour();
  opts.daily_min = daily.minute();
  opts.daily_sec = daily.second();
  return opts;
}

bool EmailPage::saveOptions() {
  _email_opts opts = pageOptions();
  // save_email_options returns 0 on success. On failure the same caption and text go to the
  // warning box and the application log.
  if (save_email_options(&opts) == 0) return true;
  host_.warn(QString::fromLatin1(SAVE_CAPTION), QString::fromLatin1(SAVE_FAILED));
  write_kx7_app_log(SAVE_CAPTION, SAVE_FAILED);
  return false;
}

void EmailPage::sendTestEmail(bool from_page) {
  _email_opts opts;
  // from_page takes the unsaved fields, already cut to the file's sizes.
  if (from_page)
    opts = pageOptions();
  else if (load_email_options(&opts) != 0)
    clear_email_options(&opts);  // asked with empty addresses all the same
  // Cancel is the default button; any answer but Ok sends nothing.
  const Button answer = host_.ask({QMessageBox::Question, QStringLiteral("Send Status E-mail"),
                                   QStringLiteral("Status Message Address: ") + text_of(opts.to_addr) +
                                       QStringLiteral("\nSubject: ") + text_of(opts.subject),
                                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
  if (answer != QMessageBox::Ok) return;
  email_sending sending;
  // The start result and the sending record go to wait_for_mail, which waits with the window as
  // its parent.
  const int started = start_test_email(host_.record(), &opts, &sending);
  const std::optional<int> result = wait_for_mail(window(), started, sending);
  // An empty result shows no box. A result other than EMAIL_SENT shows a warning with the mail
  // reason, and EMAIL_SENT shows an information box naming the SMTP host and the recipient.
  if (result && *result != EMAIL_SENT)
    host_.warn(QStringLiteral("Send Email"), with_mail_reason(QStringLiteral("Error Sending Email.")));
  // A mail that went out says where it went.
  if (result && *result == EMAIL_SENT)
    host_.ask({QMessageBox::Information, QStringLiteral("Send Email"),
               with_mail_reason(QStringLiteral("Test e-mail sent: the server %1 took it for %2.")
                                    .arg(text_of(opts.smtp_host), text_of(opts.to_addr))),
               QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
}

}  // namespace kx7::gui
