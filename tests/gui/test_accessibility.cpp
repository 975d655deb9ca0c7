// What a screen reader hears: every value of the status display, the Raid
// Unit tab and the e-mail page through Qt's accessibility interface, each
// with its caption as its label; and the status colours' contrast.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QLineEdit>
#include <fstream>

#include "contrast.h"
#include "gui_fixture.h"

namespace kx7::test {
namespace {

// Fixture for the screen-reader checks: caption_names reads a widget's buddy-label relation, and
// expect_value_heard uses it to check that a widget's shown value reaches the accessibility
// interface together with exactly one caption.
class Accessibility : public GuiTest {
 protected:
  // The names of the labels that label the widget (buddy relation).
  static QStringList caption_names(QAccessibleInterface *iface) {
    QStringList out;
    // Only the other side's Name is kept; a widget with no buddy label gives an empty list, which
    // then fails the single-caption comparison in expect_value_heard.
    for (const auto &[other, relation] : iface->relations(QAccessible::Label)) out << other->text(QAccessible::Name);
    return out;
  }
  void expect_value_heard(const char *name, const QString &caption) {
    SCOPED_TRACE(name);
    QWidget *w = widget<QWidget>(name);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(iface, nullptr);
    QString value;
    // At most one of the three casts matches; any other widget type leaves value empty and the
    // check below fails it.
    if (auto *label = qobject_cast<QLabel *>(w)) value = label->text();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) value = spin->text();
    if (auto *edit = qobject_cast<QLineEdit *>(w)) value = edit->text();
    // An empty value would be contained in any heard text, so it is rejected first or the contains
    // check would pass vacuously.
    EXPECT_FALSE(value.trimmed().isEmpty());
    // Name and Value are joined with a bar so the value passes whether the interface exposes it as
    // the name or as the value.
    const QString heard = iface->text(QAccessible::Name) + "|" + iface->text(QAccessible::Value);
    EXPECT_TRUE(heard.contains(value)) << heard.toStdString();
    // Exactly one caption: a second buddy label fails this as surely as a missing one.
    EXPECT_EQ(caption_names(iface), QStringList{caption});
  }
};

TEST_F(Accessibility, EveryValueIsHeardWithItsCaption) {
  KX7Main &w = start();
  const std::pair<const char *, const char *> array[] = {
      {"textLabelArrayType", "Array Type:"},          {"textLabelArrayStatus", "Array Status:"},
      {"textLabelMirrorStatus", "Mirror Status:"},    {"textLabelChl1Drive", "Channel 1 (R/W):"},
      {"textLabelChl2Drive", "Channel 2 (W/O):"}};
  // These labels are checked on the tab the window opens on.
  for (const auto &[name, caption] : array) expect_value_heard(name, caption);
  // The three lists below are checked with the second tab current.
  w.MainTabs->setCurrentIndex(1);
  const std::pair<const char *, const char *> general[] = {
      {"textLabelProductType", "Product Type:"},
      {"textLabelKX7SerNum", "Serial Number:"},
      {"textLabelFirmwareBase", "Firmware Level - Base:"},
      {"textLabelFirmwareUpgrade", "Firmware Level - Upgrade"},
      {"textLabelFPGABase", "FPGA Code Level - Base:"},
      {"textLabelFPGAUpgrade", "FPGA Code Level - Upgrade"},
      {"textLabelHostType", "Host Type:"},
      {"textLabelConnectionType", "Connection Type:"}};
  for (const auto &[name, caption] : general) expect_value_heard(name, caption);
  const std::pair<const char *, const char *> raid_unit[] = {
      {"spinBoxPercentCopy", "Percent of Drive Capacity to Copy:"},
      {"textLabelTotalCopySize", "Total Copy Size:"},
      {"spinBoxRejectCountLevel", "Reject Count Level:"},
      {"spinBoxRbldReleaseTime", "Rebuild Release Time:"}};
  for (const auto &[name, caption] : raid_unit) expect_value_heard(name, caption);
  // Clicking the channel 2 header box puts that channel's details into the labels checked next.
  click("listBoxCh2Header");
  const std::pair<const char *, const char *> channel[] = {{"textLabelModelNum", "Model Number:"},
                                                           {"textLabelSerNum", "Serial Number:"},
                                                           {"textLabelCapacityG", "Capacity (GB):"},
                                                           {"textLabelErrCtr", "Error Counter:"}};
  for (const auto &[name, caption] : channel) expect_value_heard(name, caption);
}

TEST_F(Accessibility, TheEmailPageIsHeardFieldByField) {
  // Written before the window starts so the e-mail page loads these values; the interval and
  // daily-time checks below rest on the INTERVAL_VALUES line.
  std::ofstream(home.data_dir() + "/email-opts")
      << "TO= ops@example.com\nFROM= kx7@example.com\nSMTP= mail.example\nSUBJECT= Disk alarm\n"
         "INTERVAL_VALUES= 0 6 14 30 15 \n";
  start().toolsE_MailConfigureAction->trigger();
  const std::pair<const char *, const char *> fields[] = {{"lineEditToEmailAddress", "E-Mail Address to:"},
                                                          {"lineEditFromEmailAddress", "E-Mail Address from:"},
                                                          {"lineEditSMTPHost", "SMTP Host:"},
                                                          {"lineEditEmailSubject", "E-Mail Subject:"}};
  for (const auto &[name, caption] : fields) expect_value_heard(name, caption);
  // Returns an empty string when no interface exists, so a missing widget fails the comparison
  // rather than crashing it.
  const auto heard = [this](const char *name) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget<QWidget>(name));
    return iface == nullptr ? QString() : iface->text(QAccessible::Name) + "|" + iface->text(QAccessible::Value);
  };
  QAccessibleInterface *interval = QAccessible::queryAccessibleInterface(widget<QWidget>("comboBoxEmailInterval"));
  EXPECT_EQ(interval->text(QAccessible::Value), "Daily");
  // The combo box has no caption of its own; the group's title must be its label relation.
  EXPECT_EQ(caption_names(interval), QStringList{"E-Mail Interval"}) << "labelled by its group";
  EXPECT_TRUE(heard("timeEditEmailTime").startsWith("Daily time|2:30:15")) << heard("timeEditEmailTime").toStdString();
  // A button reports no Value, so the joined text ends in the bar.
  EXPECT_EQ(heard("TestEmailButton"), "Send Test Email|");
  EXPECT_EQ(heard("radioButtonSendEmailAtIntervals"), "After Drive Failure and at Intervals|");
}

// The LEDs say what they show, to a screen reader and in their tips; the
// image buttons and links say what they do.
TEST_F(Accessibility, LedsButtonsAndLinksDescribeThemselves) {
  // Simulator state is set before the window starts so its first reads see it; setLEDS is then
  // called directly instead of waiting for the LED timer.
  sim.ctl("field status_led 51");
  sim.ctl("drive 1 led 1");
  KX7Main &w = start();
  w.setLEDS();
  const std::pair<const char *, const char *> leds[] = {{"StatusLED", "STATUS LED: blinking orange"},
                                                        {"ChannelOneLED", "CH 1 LED: green"}};
  for (const auto &[name, said] : leds) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget<QWidget>(name));
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Description), said);
    // The tooltip must say exactly what the screen reader says.
    EXPECT_EQ(widget<QWidget>(name)->toolTip(), said);
  }
  for (const char *name : {"MainButton", "SaveButton", "StopButton", "SyncButton", "WebLinkUserGuide",
                           "WebLinkOtherProds", "WebLinkOrvaneMain", "WebLinkAboutOrvane"}) {
    QWidget *button = widget<QWidget>(name);
    EXPECT_FALSE(button->toolTip().isEmpty()) << name;
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description).isEmpty()) << name;
  }
}

// A drive cell without a working drive says so to a screen reader too.
TEST_F(Accessibility, AMissingDriveIsHeardAsMissing) {
  sim.ctl("drive 2 absent");
  start();
  QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget<QLabel>("textLabelChl2Drive"));
  ASSERT_NE(iface, nullptr);
  // The drive cell's accessible Name must say the drive is missing.
  EXPECT_EQ(iface->text(QAccessible::Name), "No drive");
}

// Status texts tell a state in colour: each keeps its colour's hue and
// reads at 4.5:1 at least on what the window paints behind it.
TEST_F(Accessibility, StatusTextsReadOnTheirBackground) {
  // Each case: the simulator command that sets the state, the label that shows it, and the colour
  // it is specified in before any contrast adjustment.
  const struct {
    const char *setup;
    const char *label;
    QColor specified;
  } cases[] = {
      {"field mirror_mode 0", "textLabelMirrorStatus", QColor(255, 0, 0)},
      {"field data_identical 0", "textLabelMirrorStatus", QColor(186, 186, 0)},
      {"field data_identical 1", "textLabelMirrorStatus", QColor(0, 128, 0)},
      {"drive 2 failed", "textLabelChl2Drive", QColor(255, 0, 0)},
      {"drive 2 absent", "textLabelChl2Drive", QColor(255, 0, 0)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.setup);
    // Reset then set, and a new window, so no case sees state or a palette left by the one before.
    sim.ctl("reset");
    sim.ctl(c.setup);
    window.reset();
    // The LED timer is stopped so nothing changes the window between reading the palette and
    // grabbing it.
    start().ledTimer()->stop();
    QLabel *label = widget<QLabel>(c.label);
    const QColor text = label->palette().color(QPalette::WindowText);
    // What is behind the text: the window as painted, right of the words.
    const QImage painted = window->grab().toImage();
    // Two pixels in from the label's right edge and halfway down keeps the sample inside the
    // label.
    const QPoint behind = label->mapTo(window.get(), QPoint(label->width() - 2, label->height() / 2));
    const QColor background = painted.pixelColor(behind);
    EXPECT_GE(gui::contrast_ratio(text, background), gui::READABLE_CONTRAST)
        << text.name().toStdString() << " on " << background.name().toStdString();
    // Any adjustment for contrast may change lightness but never hue.
    EXPECT_EQ(text.hue(), c.specified.hue());
    // One that nearly reads is barely changed (the style may paint a little
    // lighter than its window colour).
    if (gui::contrast_ratio(c.specified, background) >= gui::READABLE_CONTRAST) {
      EXPECT_GE(text.value(), c.specified.value() - 8) << text.name().toStdString();
    }
  }
  // A channel header box lit under the mouse reads as well.
  QListWidget *box = widget<QListWidget>("listBoxCh1Header");
  // The enter event is sent straight to the box, so the hover styling applies without a real
  // cursor on the offscreen platform.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(box, &enter);
  const QColor lit = box->item(0)->foreground().color();
  EXPECT_GE(gui::contrast_ratio(lit, box->palette().color(QPalette::Base)), gui::READABLE_CONTRAST);
  // The lit colour keeps the hue of (100,149,237) while meeting the contrast threshold.
  EXPECT_EQ(lit.hue(), QColor(100, 149, 237).hue());
}

TEST(Contrast, RatiosAsTheGuidelinesDefineThem) {
  // The extremes: black on white is 21:1 and a colour on itself is 1:1.
  EXPECT_NEAR(gui::contrast_ratio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(gui::contrast_ratio(Qt::white, Qt::white), 1.0, 1e-9);
  EXPECT_NEAR(gui::contrast_ratio(QColor(255, 0, 0), Qt::white), 4.0, 0.01);
  EXPECT_NEAR(gui::contrast_ratio(QColor(0, 128, 0), Qt::white), 5.14, 0.01);
  // The ratio is the same whichever colour is passed first.
  EXPECT_NEAR(gui::contrast_ratio(QColor(0, 0, 103), Qt::white), gui::contrast_ratio(Qt::white, QColor(0, 0, 103)),
              1e-12);
  // Yellow on white darkens to an olive that reads; on black it stays.
  const QColor olive = gui::readable_on(QColor(186, 186, 0), Qt::white);
  EXPECT_GE(gui::contrast_ratio(olive, Qt::white), gui::READABLE_CONTRAST);
  // Ten percent lighter must already fall below threshold plus 0.3, so readable_on darkens only
  // about as far as it must.
  EXPECT_LT(gui::contrast_ratio(gui::readable_on(QColor(186, 186, 0), Qt::white).lighter(110), Qt::white),
            gui::READABLE_CONTRAST + 0.3)
      << "no darker than needed";
  EXPECT_EQ(olive.hue(), QColor(186, 186, 0).hue());
  // A colour that already reads on the background comes back unchanged.
  EXPECT_EQ(gui::readable_on(QColor(186, 186, 0), Qt::black), QColor(186, 186, 0));
  // Navy on a dark background lightens.
  const QColor light = gui::readable_on(QColor(0, 0, 103), QColor(30, 30, 30));
  EXPECT_GE(gui::contrast_ratio(light, QColor(30, 30, 30)), gui::READABLE_CONTRAST);
  // Lightening keeps the hue just as darkening does.
  EXPECT_EQ(light.hue(), QColor(0, 0, 103).hue());
}

}  // namespace
}  // namespace kx7::test
