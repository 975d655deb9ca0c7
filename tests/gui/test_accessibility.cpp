// What a screen reader hears: every value of the status display and the
// Raid Unit tab through Qt's accessibility interface, each with its
// caption as its label.
#include <QAccessible>
#include <QAccessibleInterface>

#include "gui_fixture.h"

namespace kx7::test {
namespace {

class Accessibility : public GuiTest {
 protected:
  // The names of the labels that label the widget (buddy relation).
  static QStringList caption_names(QAccessibleInterface *iface) {
    QStringList out;
    for (const auto &[other, relation] : iface->relations(QAccessible::Label)) out << other->text(QAccessible::Name);
    return out;
  }
  void expect_value_heard(const char *name, const QString &caption) {
    SCOPED_TRACE(name);
    QWidget *w = widget<QWidget>(name);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(iface, nullptr);
    const QString value = qobject_cast<QLabel *>(w) != nullptr ? qobject_cast<QLabel *>(w)->text()
                                                                 : qobject_cast<QSpinBox *>(w)->text();
    EXPECT_FALSE(value.trimmed().isEmpty());
    const QString heard = iface->text(QAccessible::Name) + "|" + iface->text(QAccessible::Value);
    EXPECT_TRUE(heard.contains(value)) << heard.toStdString();
    EXPECT_EQ(caption_names(iface), QStringList{caption});
  }
};

TEST_F(Accessibility, EveryValueIsHeardWithItsCaption) {
  KX7Main &w = start();
  const std::pair<const char *, const char *> array[] = {
      {"textLabelArrayType", "Array Type:"},          {"textLabelArrayStatus", "Array Status:"},
      {"textLabelMirrorStatus", "Mirror Status:"},    {"textLabelChl1Drive", "Channel 1 (R/W):"},
      {"textLabelChl2Drive", "Channel 2 (W/O):"}};
  for (const auto &[name, caption] : array) expect_value_heard(name, caption);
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
  click("listBoxCh2Header");
  const std::pair<const char *, const char *> channel[] = {{"textLabelModelNum", "Model Number:"},
                                                           {"textLabelSerNum", "Serial Number:"},
                                                           {"textLabelCapacityG", "Capacity (GB):"},
                                                           {"textLabelErrCtr", "Error Counter:"}};
  for (const auto &[name, caption] : channel) expect_value_heard(name, caption);
}

// A drive cell without a working drive says so to a screen reader too.
TEST_F(Accessibility, AMissingDriveIsHeardAsMissing) {
  sim.ctl("drive 2 absent");
  start();
  QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget<QLabel>("textLabelChl2Drive"));
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->text(QAccessible::Name), "No drive");
}

}  // namespace
}  // namespace kx7::test
