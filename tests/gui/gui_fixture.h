// A window against a fresh kx7sim in a throwaway HOME, with the animations
// installed, USER=root, scripted dialogs and a watchdog that closes any real
// box left open, so a failed check cannot hang the run.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

#include "fake_dialogs.h"
#include "home.h"
#include "kx7main.h"
#include "scoped.h"
#include "sim_process.h"

// Texts in failure messages as text, not as lists of code units.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace kx7::test {

using gui::KX7Main;
using gui::startup_result;

constexpr int WATCHDOG_MS = 30000;

class GuiTest : public ::testing::Test {
 protected:
  explicit GuiTest(const SimOptions &options = {}) : sim(options), home(sim) {
    const std::filesystem::path images = home.data_dir() + "/images";
    std::filesystem::create_directories(images);
    for (const char *f : {"RedAnim.gif", "OrangeAnim.gif", "GreenAnim.gif", "BackupAnim.gif"})
      std::filesystem::copy_file(std::filesystem::path(KX7_ANIMATIONS_DIR) / f, images / f);
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
      while (QWidget *box = QApplication::activeModalWidget()) box->close();
      ADD_FAILURE() << "watchdog: the test ran too long; every open box was closed";
    });
    watchdog.start(WATCHDOG_MS);
  }
  ~GuiTest() override {
    window.reset();
    EXPECT_TRUE(dialogs.answers.empty()) << "scripted answers left unused";
  }

  KX7Main &start(std::function<void()> unit_found = {}) {
    window = std::make_unique<KX7Main>(&dialogs, nullptr, std::move(unit_found));
    return *window;
  }

  template <class W>
  W *widget(const char *name) {
    W *w = window->findChild<W *>(QString::fromLatin1(name));
    if (w == nullptr) ADD_FAILURE() << "no widget " << name;
    return w;
  }
  QString text(const char *label) { return widget<QLabel>(label)->text(); }

  // Clicks the one item of an image button or a channel header box.
  void click(const char *name) {
    QListWidget *box = widget<QListWidget>(name);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(0)).center());
  }
  // Chooses an item of a combo box as a user does (activated is emitted).
  void choose(const char *name, int index) {
    QComboBox *box = widget<QComboBox>(name);
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  QString image_of(const char *name) { return widget<QWidget>(name)->property("kx7image").toString(); }

  int page() { return window->MainWidgetStack->currentIndex(); }
  int tab() { return window->MainTabs->currentIndex(); }

  // Buffers kx7sim received after the first `from` (index from 1).
  std::vector<ReceivedBuffer> received_since(size_t from) {
    std::vector<ReceivedBuffer> all = sim.received();
    if (from >= all.size()) return {};
    return {all.begin() + static_cast<long>(from), all.end()};
  }
  size_t received_count() { return sim.received().size(); }
  // Configuration writes among them.
  static std::vector<ReceivedBuffer> config_writes(const std::vector<ReceivedBuffer> &buffers) {
    std::vector<ReceivedBuffer> out;
    for (const ReceivedBuffer &b : buffers)
      if (b.cmd == CMD_WRITE_BUFFER && b.sub == BUFF_CONFIG) out.push_back(b);
    return out;
  }
  int sim_field(const std::string &name) { return std::stoi(sim.ctl("field " + name), nullptr, 0); }

  SimProcess sim;
  TempHome home;
  ScopedEnv user{"USER", "root"};
  FakeDialogs dialogs;
  QTimer watchdog;
  std::unique_ptr<KX7Main> window;
};

}  // namespace kx7::test
