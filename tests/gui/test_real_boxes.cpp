// A few flows answered through real message boxes: keys and clicks reach
// the QMessageBox the seam shows, so the real buttons and Escape are tested.
#include <QAbstractButton>
#include <QMessageBox>

#include "link/field-map.h"
#include "gui_fixture.h"
#include "startup-tab.h"

namespace kx7::test {
namespace {

// Uses real QtDialogs, so each question is a real modal QMessageBox. Its exec blocks the calling
// test, so a timer polling every 20 ms from inside the box's event loop finds it as the active
// modal widget and acts on it.
class RealBoxes : public GuiTest {
 protected:
  gui::QtDialogs real;
  std::vector<QString> seen;
  QTimer poll;
  std::function<void(QMessageBox *)> act;

  // Acts on the next message box once it is open.
  void when_box_opens(std::function<void(QMessageBox *)> what) {
    act = std::move(what);
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [this] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      // The timer is stopped before acting, so the same box is not acted on twice and later boxes
      // are left alone.
      poll.stop();
      seen.push_back(box->text());
      act(box);
    });
    poll.start();
  }
  KX7Main &start_real() {
    // Builds the window on the real dialogs instead of the fixture's recording ones.
    window = std::make_unique<KX7Main>(&real);
    return *window;
  }
};

TEST_F(RealBoxes, EscapeInTheRestoreQuestionAnswersNo) {
  // A baud rate of 0 gives the restore something to change, so an unwanted reset would show.
  sim.ctl("field baud_rate 0");
  start_real();
  when_box_opens([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
  widget<gui::StartupTab>("StartupTab")->RestoreStartupDefaultsButton_clicked();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Do you want to restore the default Startup settings?");
  // Escape maps to No, so no factory-defaults command is sent and the field stays 0.
  for (const ReceivedBuffer &b : sim.received()) EXPECT_NE(b.cmd, CMD_FACTORY_DEFAULTS);
  EXPECT_EQ(sim_field("baud_rate"), 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(RealBoxes, YesInTheRestoreQuestionResetsTheGroup) {
  sim.ctl("field baud_rate 0");
  start_real();
  when_box_opens([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
  widget<gui::StartupTab>("StartupTab")->RestoreStartupDefaultsButton_clicked();
  // Yes resets the group, setting the field to 2, which the combo box shows as 38400.
  EXPECT_EQ(sim_field("baud_rate"), 2);
  EXPECT_EQ(widget<QComboBox>("comboBoxSerPortBaudRate")->currentText(), "38400");
}

TEST_F(RealBoxes, SaveQuestionOffersOkAndCancelAndEnterSaves) {
  KX7Main &w = start_real();
  choose("comboBoxLogInfo", 0);
  QString ok_text;
  when_box_opens([&ok_text](QMessageBox *box) {
    ok_text = box->button(QMessageBox::Ok)->text();
    // Return presses the default button, which must be Ok for the save to happen.
    QTest::keyClick(box, Qt::Key_Return);
  });
  click("SaveButton");
  EXPECT_EQ(ok_text, "Ok");
  EXPECT_EQ(sim_field("hw_logs"), 0);
  EXPECT_FALSE(w.configModified());
}

TEST_F(RealBoxes, EscapeInTheBrokenMirrorQuestionAnswersNo) {
  // Data that is not identical makes checkMirrorBroken ask its question.
  sim.ctl("field data_identical 0");
  KX7Main &w = start_real();
  when_box_opens([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
  w.checkMirrorBroken();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace kx7::test
