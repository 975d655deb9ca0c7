// The e-mail page (Tools > E-Mail > Configure): loading and saving the
// shared options file in its exact layout, the schedule controls, the test
// mail through a real SMTP server on loopback, and the window answering
// while a slow server keeps a mail waiting.
#include <QAction>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <filesystem>
#include <optional>

#include "email-page.h"
#include "gui_fixture.h"
#include "loopback.h"
#include "text.h"
#include "window_programs.h"

namespace kx7::test {
namespace {

namespace fs = std::filesystem;

class EmailPageTest : public GuiTest {
 protected:
  std::string options_path() const { return home.data_dir() + "/email-opts"; }
  void write_options(const std::string &text) const { write_text_file(options_path(), text); }
  std::string options() const { return read_text_file(options_path()); }
  static std::string options_text(const std::string &to, const std::string &smtp, const std::string &numbers) {
    return "TO= " + to + "\nFROM= kx7@example.com\nSMTP= " + smtp + "\nSUBJECT= Disk alarm\nINTERVAL_VALUES= " +
           numbers + " \n";
  }
  KX7Main &open_page() {
    KX7Main &w = window ? *window : start();
    w.toolsE_MailConfigureAction->trigger();
    EXPECT_EQ(page(), 4);
    return w;
  }
  QLineEdit *edit(const char *name) { return widget<QLineEdit>(name); }
  QRadioButton *radio(const char *name) { return widget<QRadioButton>(name); }
  QTimeEdit *daily() { return widget<QTimeEdit>("timeEditEmailTime"); }
  QComboBox *interval() { return widget<QComboBox>("comboBoxEmailInterval"); }
};

TEST_F(EmailPageTest, OpensWithTheSavedOptions) {
  write_options(options_text("ops@example.com", "mail.example:2525", "0 6 14 30 15"));
  open_page();
  EXPECT_EQ(edit("lineEditToEmailAddress")->text(), "ops@example.com");
  EXPECT_EQ(edit("lineEditFromEmailAddress")->text(), "kx7@example.com");
  EXPECT_EQ(edit("lineEditSMTPHost")->text(), "mail.example:2525");
  EXPECT_EQ(edit("lineEditEmailSubject")->text(), "Disk alarm");
  EXPECT_TRUE(radio("radioButtonSendEmailAtIntervals")->isChecked());
  EXPECT_FALSE(radio("radioButtonSendEmailOnceAfterFailure")->isChecked());
  EXPECT_EQ(interval()->currentIndex(), 6);
  EXPECT_TRUE(interval()->isEnabled());
  EXPECT_TRUE(daily()->isEnabled());
  EXPECT_EQ(daily()->time(), QTime(14, 30, 15));

  // Once only: the interval list and the time are off, the list at Disabled;
  // an interval out of the list's range shows as Disabled.
  write_options(options_text("ops@example.com", "mail.example", "1 4 9 0 0"));
  open_page();
  EXPECT_TRUE(radio("radioButtonSendEmailOnceAfterFailure")->isChecked());
  EXPECT_FALSE(interval()->isEnabled());
  EXPECT_FALSE(daily()->isEnabled());
  EXPECT_EQ(interval()->currentIndex(), 0);
  write_options(options_text("ops@example.com", "mail.example", "0 9 9 0 0"));
  open_page();
  EXPECT_EQ(interval()->currentIndex(), 0);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(EmailPageTest, SaveWritesTheFileLayoutExactly) {
  write_options(options_text("old@example.com", "mail.example", "1 0 12 0 0"));
  KX7Main &w = open_page();
  edit("lineEditToEmailAddress")->setText("ops@example.com");
  edit("lineEditSMTPHost")->setText("smtp.example:587");
  edit("lineEditEmailSubject")->setText("abc");  // too short to keep: "NA"
  QTest::mouseClick(radio("radioButtonSendEmailAtIntervals"), Qt::LeftButton);
  choose("comboBoxEmailInterval", 6);
  EXPECT_TRUE(daily()->isEnabled());
  daily()->setTime(QTime(14, 30, 15));
  click("SaveButton");
  EXPECT_EQ(options(),
            "TO= ops@example.com\nFROM= kx7@example.com\nSMTP= smtp.example:587\nSUBJECT= NA\n"
            "INTERVAL_VALUES= 0 6 14 30 15 \n");
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(tab(), 0);

  // Every 6 hours: the time is off but keeps its value, which is saved.
  open_page();
  choose("comboBoxEmailInterval", 4);
  EXPECT_FALSE(daily()->isEnabled());
  click("SaveButton");
  EXPECT_NE(options().find("INTERVAL_VALUES= 0 4 14 30 15 \n"), std::string::npos) << options();

  // Only after a failure stores interval 0 whatever was chosen before.
  open_page();
  QTest::mouseClick(radio("radioButtonSendEmailOnceAfterFailure"), Qt::LeftButton);
  click("SaveButton");
  EXPECT_NE(options().find("INTERVAL_VALUES= 1 0 14 30 15 \n"), std::string::npos) << options();

  // Main drops the page's edits.
  open_page();
  edit("lineEditToEmailAddress")->setText("dropped@example.com");
  click("MainButton");
  EXPECT_EQ(options().rfind("TO= ops@example.com\n", 0), 0u);
  EXPECT_TRUE(dialogs.shown.empty());
  (void)w;
}

TEST_F(EmailPageTest, LoadAndSaveFailuresAreWarnedAndKeepThePage) {
  KX7Main &w = start();
  fs::create_directory(options_path());
  w.toolsE_MailConfigureAction->trigger();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, "Loading Email Options");
  EXPECT_EQ(dialogs.shown[0].text, "Error loading email options");
  EXPECT_EQ(page(), 0);

  fs::remove(options_path());
  open_page();
  fs::remove(options_path());
  fs::create_directory(options_path());
  click("SaveButton");
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].caption, "Save Email Options");
  EXPECT_EQ(dialogs.shown[1].text, "Unable to save options");
  EXPECT_NE(home.app_log().find("Save Email Options: Unable to save options"), std::string::npos);
  EXPECT_EQ(page(), 4);
}

// The whole page from the keyboard: the four addresses in their order, the
// schedule, and Save pressed with Enter.
TEST_F(EmailPageTest, TheKeyboardAlone) {
  KX7Main &w = open_page();
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  edit("lineEditToEmailAddress")->setFocus();
  const std::pair<const char *, const char *> typed[] = {{"lineEditToEmailAddress", "ops@example.com"},
                                                          {"lineEditFromEmailAddress", "kx7@example.com"},
                                                          {"lineEditSMTPHost", "mail.example"},
                                                          {"lineEditEmailSubject", "Disk alarm"}};
  for (const auto &[name, text] : typed) {
    EXPECT_EQ(QApplication::focusWidget(), edit(name)) << name;
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // The first schedule button; the arrow key checks the other.
  EXPECT_EQ(QApplication::focusWidget(), radio("radioButtonSendEmailOnceAfterFailure"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_TRUE(radio("radioButtonSendEmailAtIntervals")->isChecked());
  EXPECT_TRUE(interval()->isEnabled());
  interval()->setFocus();
  QTest::keyClick(interval(), Qt::Key_End);  // Daily
  EXPECT_TRUE(daily()->isEnabled());
  widget<QListWidget>("SaveButton")->setFocus();
  QTest::keyClick(widget<QListWidget>("SaveButton"), Qt::Key_Return);
  EXPECT_EQ(options(),
            "TO= ops@example.com\nFROM= kx7@example.com\nSMTP= mail.example\nSUBJECT= Disk alarm\n"
            "INTERVAL_VALUES= 0 6 12 0 0 \n");
  EXPECT_EQ(page(), 0);
}

TEST_F(EmailPageTest, TestMailUsesThePagesUnsavedFieldsElseTheSavedOnes) {
  SmtpServer server(home.scratch() + "/mails");
  write_options(options_text("saved@example.com", server.address(), "1 0 12 0 0"));
  const std::string saved = options();
  open_page();
  edit("lineEditToEmailAddress")->setText("edited@example.com");
  dialogs.answers = {press(QMessageBox::Ok)};
  widget<QPushButton>("TestEmailButton")->click();
  ASSERT_EQ(dialogs.shown.size(), 2u) << "the question, then what became of the mail";
  EXPECT_EQ(dialogs.shown[0].caption, "Send Status E-mail");
  EXPECT_EQ(dialogs.shown[0].text, "Status Message Address: edited@example.com\nSubject: Disk alarm");
  EXPECT_EQ(dialogs.shown[0].default_button, QMessageBox::Cancel);
  std::vector<QJsonObject> mails = server.wait_for(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0]["rcpt_tos"].toVariant().toStringList(), QStringList{"edited@example.com"});
  EXPECT_EQ(mails[0]["mail_from"].toString(), "kx7@example.com");
  EXPECT_EQ(mail_header(mails[0], "To"), "edited@example.com");
  EXPECT_EQ(mail_header(mails[0], "Subject"), "Disk alarm");
  const QString body = mails[0]["body"].toString();
  EXPECT_TRUE(body.startsWith("\nTest E-mail\nStatus Report at: ")) << body.toStdString();
  EXPECT_TRUE(body.contains("\n\nArray Status:  ")) << body.toStdString();
  EXPECT_TRUE(body.contains("\nMirvox Properties:\n")) << body.toStdString();
  EXPECT_EQ(options(), saved) << "nothing saved by a test";
  // The mail that went out is said, with where it went.
  EXPECT_EQ(dialogs.shown[1].icon, QMessageBox::Information);
  EXPECT_EQ(dialogs.shown[1].caption, "Send Email");
  EXPECT_EQ(dialogs.shown[1].text, QString::fromStdString("Test e-mail sent: the server " + server.address() +
                                                          " took it for edited@example.com."));

  // From the Tools menu, on the main page: the saved options.
  click("MainButton");
  dialogs.answers = {press(QMessageBox::Ok)};
  window->toolsE_MailSend_TestMessageAction->trigger();
  mails = server.wait_for(2);
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mail_header(mails[1], "To"), "saved@example.com");
  ASSERT_EQ(dialogs.shown.size(), 4u);
  EXPECT_EQ(dialogs.shown[2].text, "Status Message Address: saved@example.com\nSubject: Disk alarm");
  EXPECT_TRUE(dialogs.shown[3].text.endsWith(" took it for saved@example.com.")) << dialogs.shown[3].text.toStdString();

  // Cancel sends nothing.
  dialogs.answers = {press(QMessageBox::Cancel)};
  window->toolsE_MailSend_TestMessageAction->trigger();
  QTest::qWait(300);
  EXPECT_EQ(server.mails().size(), 2u);
  EXPECT_EQ(dialogs.shown.size(), 5u);
}

// A server that takes the connection and never greets: the window's timers
// go on (the LEDs keep reading the unit), a second test mail cannot start
// inside the first, and the mail fails when the server goes away.
TEST_F(EmailPageTest, ASlowServerLeavesTheWindowAnswering) {
  std::optional<LoopbackPort> server(std::in_place, LoopbackPort::Mode::listening);
  write_options(options_text("ops@example.com", server->host(), "1 0 12 0 0"));
  KX7Main &w = open_page();
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(20);
  size_t reads_during = 0;
  size_t mark = 0;
  // After the report's reads and the start-up mirror check.
  QTimer::singleShot(300, [&] { mark = received_count(); });
  QTimer::singleShot(1500, [&] {
    // A user's click is held back: no second question.
    QTest::mouseClick(widget<QPushButton>("TestEmailButton"), Qt::LeftButton);
    const auto sent = received_since(mark);
    reads_during = static_cast<size_t>(std::count_if(sent.begin(), sent.end(), [](const ReceivedBuffer &b) {
      return b.cmd == CMD_READ_BUFFER && b.sub == BUFF_ARRAY;
    }));
    server.reset();  // the server goes: the connection is reset
  });
  dialogs.answers = {press(QMessageBox::Ok)};
  QTest::mouseClick(widget<QPushButton>("TestEmailButton"), Qt::LeftButton);
  EXPECT_GE(ticks, 30) << "timers fired while the mail waited";
  EXPECT_GE(reads_during, 1u) << "the LED timer read the unit meanwhile";
  ASSERT_EQ(dialogs.shown.size(), 2u) << "one question, one warning";
  EXPECT_EQ(dialogs.shown[1].caption, "Send Email");
  EXPECT_TRUE(dialogs.shown[1].text.startsWith("Error Sending Email.")) << dialogs.shown[1].text.toStdString();
  EXPECT_TRUE(zombie_children().empty());
  (void)w;
}

// Exit while a mail waits: the program ends at once, the mail child is
// stopped and reaped, and no box comes after.
TEST_F(EmailPageTest, ExitWhileAMailWaits) {
  LoopbackPort server(LoopbackPort::Mode::listening);
  write_options(options_text("ops@example.com", server.host(), "1 0 12 0 0"));
  KX7Main &w = start();
  dialogs.answers = {press(QMessageBox::Ok)};
  QTimer::singleShot(0, &w, [&w] { w.toolsE_MailSend_TestMessageAction->trigger(); });
  QTimer::singleShot(500, &w, [&w] { w.fileExitAction->trigger(); });
  QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_NE(home.app_log().find("the mail sender was stopped before it finished"), std::string::npos);
  EXPECT_TRUE(zombie_children().empty());
}

}  // namespace
}  // namespace kx7::test
