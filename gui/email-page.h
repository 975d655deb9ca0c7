// The e-mail page: where the status mails go, how they are sent, and when.
// It loads and saves the shared "email-opts" file and sends the test mail
// (with the page's unsaved fields while it shows).
#pragma once

#include <QWidget>

#include "mail/email-opts.h"
#include "page-host.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace kx7::gui {

class EmailPage : public QWidget {
  Q_OBJECT

 public:
  explicit EmailPage(PageHost &host, QWidget *parent = nullptr);

  // Fills the page from the options file; false (after its warning) when
  // the file cannot be loaded.
  bool loadOptions();
  // Tools > E-Mail > Configure: the page, filled from the file.
  void open();
  // Writes the page to the options file; false (after its warning and
  // application-log line) when it cannot be written.
  bool saveOptions();
  // The status mail opened by "Test E-mail", after a question; from_page
  // takes the addresses from the fields, else from the options file.
  void sendTestEmail(bool from_page);

  QLineEdit *lineEditToEmailAddress = nullptr;
  QLineEdit *lineEditFromEmailAddress = nullptr;
  QLineEdit *lineEditSMTPHost = nullptr;
  QLineEdit *lineEditEmailSubject = nullptr;
  QRadioButton *radioButtonSendEmailOnceAfterFailure = nullptr;
  QRadioButton *radioButtonSendEmailAtIntervals = nullptr;
  QComboBox *comboBoxEmailInterval = nullptr;
  QTimeEdit *timeEditEmailTime = nullptr;
  QPushButton *TestEmailButton = nullptr;

 signals:
  // The test mail button: the window decides where the addresses come from.
  void testEmailWanted();

 public slots:
  void TestEmailButton_clicked() { emit testEmailWanted(); }
  void radioButtonSendEmailOnceAfterFailure_clicked();
  void radioButtonSendEmailAtIntervals_clicked();
  void comboBoxEmailInterval_activated(int index);

 private:
  void buildFields();
  void buildSchedule();
  void showOptions(const _email_opts &opts);
  // The record the page shows; texts cut to what the file holds.
  _email_opts pageOptions() const;

  PageHost &host_;
};

}  // namespace kx7::gui
