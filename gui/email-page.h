// The e-mail page: where the status mails go, how they are sent, and when.
#pragma once

#include <QWidget>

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

  QLineEdit *lineEditToEmailAddress = nullptr;
  QLineEdit *lineEditFromEmailAddress = nullptr;
  QLineEdit *lineEditSMTPHost = nullptr;
  QLineEdit *lineEditEmailSubject = nullptr;
  QRadioButton *radioButtonSendEmailOnceAfterFailure = nullptr;
  QRadioButton *radioButtonSendEmailAtIntervals = nullptr;
  QComboBox *comboBoxEmailInterval = nullptr;
  QTimeEdit *timeEditEmailTime = nullptr;
  QPushButton *TestEmailButton = nullptr;

 public slots:
  void TestEmailButton_clicked();

 private:
  PageHost &host_;
};

}  // namespace kx7::gui
