#include "email-page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include "form.h"

namespace kx7::gui {

EmailPage::EmailPage(PageHost &host, QWidget *parent) : QWidget(parent), host_(host) {
  setObjectName(QStringLiteral("WStackPage_5"));
  header(this, QStringLiteral("E-Mail Configuration Setup"));
  const std::pair<QLineEdit **, std::pair<const char *, const char *>> lines[] = {
      {&lineEditToEmailAddress, {"lineEditToEmailAddress", "E-Mail Address to:"}},
      {&lineEditFromEmailAddress, {"lineEditFromEmailAddress", "E-Mail Address from:"}},
      {&lineEditSMTPHost, {"lineEditSMTPHost", "SMTP Host:"}},
      {&lineEditEmailSubject, {"lineEditEmailSubject", "E-Mail Subject:"}}};
  int y = 34;
  for (const auto &[edit, text] : lines) {
    *edit = field_row(this, new QLineEdit(this), text.first, QString::fromLatin1(text.second), y, 240);
    y += 28;
  }
  auto *group = new QGroupBox(QStringLiteral("E-Mail Interval"), this);
  group->setGeometry(12, 150, 380, 120);
  radioButtonSendEmailOnceAfterFailure = named(
      new QRadioButton(QStringLiteral("Only After Drive Failure"), group), "radioButtonSendEmailOnceAfterFailure");
  radioButtonSendEmailOnceAfterFailure->setGeometry(10, 22, 300, 22);
  radioButtonSendEmailAtIntervals = named(new QRadioButton(QStringLiteral("After Drive Failure and at Intervals"), group),
                                          "radioButtonSendEmailAtIntervals");
  radioButtonSendEmailAtIntervals->setGeometry(10, 46, 300, 22);
  comboBoxEmailInterval = named(new QComboBox(group), "comboBoxEmailInterval");
  comboBoxEmailInterval->addItems({QStringLiteral("Disabled"), QStringLiteral("Every 1 Hour"),
                                   QStringLiteral("Every 2 Hours"), QStringLiteral("Every 3 Hours"),
                                   QStringLiteral("Every 6 Hours"), QStringLiteral("Every 12 Hours"),
                                   QStringLiteral("Daily")});
  comboBoxEmailInterval->setGeometry(30, 74, 150, 24);
  comboBoxEmailInterval->setAccessibleName(QStringLiteral("E-Mail Interval"));
  timeEditEmailTime = named(new QTimeEdit(group), "timeEditEmailTime");
  timeEditEmailTime->setGeometry(190, 74, 110, 24);
  timeEditEmailTime->setAccessibleName(QStringLiteral("Daily time"));
  TestEmailButton = named(new QPushButton(QStringLiteral("Send\nTest\nEmail"), this), "TestEmailButton");
  TestEmailButton->setGeometry(410, 170, 90, 70);
  connect(TestEmailButton, &QPushButton::clicked, this, &EmailPage::TestEmailButton_clicked);
}

void EmailPage::TestEmailButton_clicked() { host_.notAvailableYet(QStringLiteral("Test e-mail")); }

}  // namespace kx7::gui
